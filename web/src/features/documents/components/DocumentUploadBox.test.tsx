// The upload box against the in-memory native side and a recording service.
import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installBridge, type NativeBridge } from '@/lib/native/bridge';
import { createFakeBridge, type FakeNative } from '@/lib/native/fakeBridge';
import { STORAGE_MODE_KEY } from '@/features/cloud-copy';
import { toasts } from '@/test/toastRecorder';
import { DocumentsServiceContext, type DocumentsService } from '../api/cloudCopy';
import { DocumentUploadBox } from './DocumentUploadBox';

vi.mock('sonner', () => import('@/test/toastRecorder'));
vi.mock('@/features/auth', () => ({ useAuth: () => ({ user: { email: 'ana@example.test' } }) }));

let native: FakeNative;
let previous: NativeBridge;
let uploads: Record<string, unknown>[];
let service: DocumentsService;

beforeEach(() => {
  const bridge = createFakeBridge();
  native = bridge.native;
  previous = installBridge(bridge);
  toasts.length = 0;
  uploads = [];
  service = {
    listCloudDocuments: async () => ({ documents: [] }),
    uploadCloudDocument: async (document) => {
      uploads.push(document as unknown as Record<string, unknown>);
      return {};
    },
    getFamilyMemberDocuments: async () => ({ memberDocuments: {} }),
  };
  localStorage.clear();
});

afterEach(() => {
  cleanup();
  installBridge(previous);
});

function folderId(name: string, parent: number | null): number {
  const found = native.folders.find((folder) => folder.name === name && folder.parent_id === parent);
  if (!found) throw new Error(`no folder ${name}`);
  return found.id;
}

function store(name: string, folder: number | null) {
  native.files.push({
    id: 1000 + native.files.length,
    original_name: name,
    stored_name: 'documents/x.bin',
    mime: 'application/pdf',
    size: 3,
    kind: 'document',
    folder_id: folder,
    metadata: null,
    created_at: new Date().toISOString(),
    bytes: [1, 2, 3],
  });
}

function renderBox(key = 'will', label = 'Will') {
  return render(
    <DocumentsServiceContext.Provider value={service}>
      <DocumentUploadBox label={label} folder="Legal" documentKey={key} />
    </DocumentsServiceContext.Provider>,
  );
}

async function choose(key: string, file: File) {
  const input = document.getElementById(`upload-${key}`) as HTMLInputElement;
  await waitFor(() => expect(native.callsOf('list_files_cmd').length).toBeGreaterThan(0));
  fireEvent.change(input, { target: { files: [file] } });
}

describe('DocumentUploadBox', () => {
  it('stores the chosen file under its key; a second box with the same key shows it; William.pdf is not the will', async () => {
    // The box's folder, made with a William.pdf in it before any will.
    const first = renderBox();
    await waitFor(() => expect(native.folders.some((f) => f.name === 'Legal')).toBe(true));
    const legal = folderId('Legal', folderId('Information Profile Documents', null));
    store('William.pdf', legal);
    await screen.findByText('Click to upload');

    await choose('will', new File(['%PDF'], 'My Will.pdf', { type: 'application/pdf' }));
    await screen.findByText('will.pdf');
    expect(native.files.filter((f) => f.folder_id === legal).map((f) => f.original_name).sort()).toEqual(['William.pdf', 'will.pdf']);
    expect(toasts).toContainEqual({ kind: 'success', title: 'Will uploaded', description: undefined });
    first.unmount();

    renderBox('will', 'Will Document');
    await screen.findByText('will.pdf');
    expect(screen.getByText('Will Document')).toBeTruthy();
  });

  it('makes no cloud copy in local mode and says nothing of cloud sync', async () => {
    renderBox();
    await screen.findByText('Click to upload');
    expect(screen.queryByText('Cloud sync enabled')).toBeNull();
    await choose('will', new File(['abc'], 'will.pdf', { type: 'application/pdf' }));
    await screen.findByText('will.pdf');
    expect(uploads).toEqual([]);
    expect(native.callsOf('encrypt_document_for_cloud')).toEqual([]);
  });

  it('in cloud mode sends one copy with the folder as category, the key as section and the label', async () => {
    localStorage.setItem(STORAGE_MODE_KEY, 'cloud');
    renderBox('power-of-attorney', 'Power of Attorney');
    await screen.findByText('Cloud sync enabled');
    await choose('power-of-attorney', new File(['abcd'], 'POA scan.PDF', { type: 'application/pdf' }));
    await waitFor(() => expect(toasts.map((t) => t.title)).toContain('Power of Attorney uploaded and synced to cloud'));
    expect(uploads).toHaveLength(1);
    expect(uploads[0]).toMatchObject({
      fileName: 'power-of-attorney.PDF',
      fileSize: 4,
      mimeType: 'application/pdf',
      category: 'Legal',
      sectionName: 'power-of-attorney',
      encryptedDek: JSON.stringify({ ciphertext: btoa(String.fromCharCode(...new Array(48).fill(2))), nonce: btoa(String.fromCharCode(...new Array(12).fill(3))) }),
      metadata: { label: 'Power of Attorney' },
    });
  });

  it('keeps the document when its cloud copy fails, and says so', async () => {
    localStorage.setItem(STORAGE_MODE_KEY, 'cloud');
    service.uploadCloudDocument = async () => {
      throw new Error('Failed to upload cloud document');
    };
    renderBox();
    await screen.findByText('Cloud sync enabled');
    await choose('will', new File(['abc'], 'will.pdf'));
    await waitFor(() => expect(toasts.map((t) => t.title)).toContain('Document saved locally, but cloud sync failed'));
    expect(native.files.map((f) => f.original_name)).toEqual(['will.pdf']);
  });

  it('moves stray files of its folder name inside the info-profile tree, never out of a folder under Personal Documents', async () => {
    const info = native.invoke('ensure_category_folder_cmd', { category: 'info-profile', defaultName: 'Information Profile Documents' });
    const personal = native.invoke('ensure_category_folder_cmd', { category: 'personal', defaultName: 'Personal Documents' });
    const infoId = ((await info) as { id: number }).id;
    const personalId = ((await personal) as { id: number }).id;
    const estate = ((await native.invoke('create_folder_cmd', { name: 'Estate', parentId: infoId })) as { id: number }).id;
    const stray = ((await native.invoke('create_folder_cmd', { name: 'Legal', parentId: estate })) as { id: number }).id;
    const mine = ((await native.invoke('create_folder_cmd', { name: 'Legal', parentId: personalId })) as { id: number }).id;
    store('old-will.pdf', stray);
    store('my own legal paper.pdf', mine);

    renderBox();
    await waitFor(() => expect(native.callsOf('move_file_cmd')).toHaveLength(1));
    const legal = folderId('Legal', infoId);
    expect(native.files.find((f) => f.original_name === 'old-will.pdf')?.folder_id).toBe(legal);
    expect(native.files.find((f) => f.original_name === 'my own legal paper.pdf')?.folder_id).toBe(mine);
  });

  it('works from the keyboard: the upload area is a button that opens the chooser', async () => {
    renderBox();
    const area = await screen.findByRole('button', { name: /Will/ });
    const input = document.getElementById('upload-will') as HTMLInputElement;
    const click = vi.spyOn(input, 'click');
    area.focus();
    fireEvent.click(area);
    expect(click).toHaveBeenCalled();
  });

  it('two boxes of one folder side by side make one folder', async () => {
    render(
      <DocumentsServiceContext.Provider value={service}>
        <DocumentUploadBox label="Will" folder="Legal" documentKey="will" />
        <DocumentUploadBox label="Power of Attorney" folder="Legal" documentKey="power-of-attorney" />
      </DocumentsServiceContext.Provider>,
    );
    await waitFor(() => expect(screen.getAllByText('Click to upload')).toHaveLength(2));
    // Each box read the folder list; the second read came after the first box had made the folder.
    await waitFor(() => expect(native.callsOf('list_folders_cmd').length).toBeGreaterThanOrEqual(3));
    expect(native.folders.filter((f) => f.name === 'Legal')).toHaveLength(1);
  });

  it('in a store without tables reads the profile first, then makes its folder and stores the upload', async () => {
    native.tablesMissing = true;
    renderBox();
    await choose('will', new File(['%PDF'], 'will.pdf', { type: 'application/pdf' }));
    await screen.findByText('will.pdf');
    expect(native.files.map((f) => f.original_name)).toEqual(['will.pdf']);
    expect(toasts.filter((t) => t.kind === 'error')).toEqual([]);
  });
});
