import { afterEach, describe, expect, it } from 'vitest';
import { installBridge, nativeBridge, NeutralBridge } from '@/lib/native/bridge';
import { createFakeBridge } from '@/lib/native/fakeBridge';
import type { BoxDocumentMove } from '../model/uploadBox';
import { moveBoxDocuments } from './boxDocuments';
import { saveUpload } from './files';
import { ensureBoxFolder } from './folders';

const page = installBridge(nativeBridge());
afterEach(() => {
  installBridge(page);
});

const REMOVE_FIRST: BoxDocumentMove[] = [
  { folder: 'Property', from: 'real-estate-0-documents', to: null, removedName: 'Property Documents (removed item 1)' },
  { folder: 'Property', from: 'real-estate-1-documents', to: 'real-estate-0-documents', removedName: 'Property Documents (removed item 2)' },
];

describe('the documents of list items', () => {
  it('follow their items in one step, and take their names back in one step when undone', async () => {
    const fake = createFakeBridge();
    installBridge(fake);
    const { folderId } = await ensureBoxFolder('Property');
    for (const name of ['real-estate-0-documents.pdf', 'real-estate-1-documents.pdf', 'notes.txt']) {
      await saveUpload(new File([name], name), 'document', folderId);
    }
    const names = () => fake.native.files.map((file) => file.original_name);

    const undo = await moveBoxDocuments(REMOVE_FIRST);
    expect(names()).toEqual(['Property Documents (removed item 1).pdf', 'real-estate-0-documents.pdf', 'notes.txt']);
    expect(fake.native.callsOf('rename_files_cmd')).toHaveLength(1);

    await undo();
    expect(names()).toEqual(['real-estate-0-documents.pdf', 'real-estate-1-documents.pdf', 'notes.txt']);
    expect(fake.native.callsOf('rename_files_cmd')).toHaveLength(2);
  });

  it('stay as they are outside the app window, where nothing is stored', async () => {
    installBridge(new NeutralBridge());
    const undo = await moveBoxDocuments(REMOVE_FIRST);
    await expect(undo()).resolves.toBeUndefined();
  });
});
