import { describe, expect, it } from 'vitest';
import type { Folder, SavedFile } from '../api/files';
import { boxFolder, foldersToEmpty, pickBoxFile, renamedBoxFile, storedUploadName, type BoxDocumentMove } from './uploadBox';

const file = (id: number, original_name: string): SavedFile => ({ id, original_name });
const folder = (id: number, name: string, parent_id: number | null, category: string | null = null): Folder => ({ id, name, parent_id, category });

describe('storedUploadName', () => {
  it.each([
    ['will', 'My Will.pdf', 'will.pdf'],
    ['will', 'scan.final.PDF', 'will.PDF'],
    ['letter', 'README', 'letter.README'],
    ['letter', 'draft.', 'letter.file'],
    ['letter', '.hidden', 'letter.hidden'],
  ])('key %s, chosen %s: %s', (key, chosen, stored) => {
    expect(storedUploadName(key, chosen)).toBe(stored);
  });
});

describe('pickBoxFile', () => {
  // Newest first, as the store lists them.
  it.each([
    ['the exact name wins over a newer file that holds the key', [file(3, 'My Will draft.pdf'), file(2, 'will.pdf')], 'will', 2],
    ['the exact name ignores case', [file(4, 'WILL.PDF')], 'will', 4],
    ['the newest exact name', [file(5, 'will.docx'), file(2, 'will.pdf')], 'will', 5],
    ['a name that begins with the key as a word of its own', [file(6, 'Will scan.pdf')], 'will', 6],
    ['the key as a later word', [file(7, 'My Will.pdf')], 'will', 7],
    ['a key with hyphens', [file(8, 'Power-of-Attorney signed.pdf')], 'power-of-attorney', 8],
    ['not a longer word that begins with the key', [file(9, 'William.pdf')], 'will', null],
    ['not a word that ends with the key', [file(10, 'goodwill.pdf')], 'will', null],
    ['a name with more behind the dot after the key is not exact', [file(12, 'will.backup.pdf'), file(11, 'will.pdf')], 'will', 11],
    ['none in an empty folder', [], 'will', null],
  ])('%s', (_what, files, key, id) => {
    expect(pickBoxFile(files, key)?.id ?? null).toBe(id);
  });
});

describe('renamedBoxFile', () => {
  const move = (from: number, to: number | null): BoxDocumentMove => ({
    folder: 'Property',
    from: `real-estate-${from}-documents`,
    to: to === null ? null : `real-estate-${to}-documents`,
    removedName: `Property Documents (removed item ${from + 1})`,
  });
  // Property 1 of three removed: 0 goes, 1 and 2 move up.
  const removeFirst = [move(0, null), move(1, 0), move(2, 1)];
  it.each([
    ['the removed item\'s file', 'real-estate-0-documents.pdf', 'Property Documents (removed item 1).pdf'],
    ['the next item\'s file takes the freed key', 'real-estate-1-documents.pdf', 'real-estate-0-documents.pdf'],
    ['the last one moves up too', 'real-estate-2-documents.docx', 'real-estate-1-documents.docx'],
    ['case ignored, the rest kept as it was', 'Real-Estate-1-Documents.PDF', 'real-estate-0-documents.PDF'],
    ['the key as a word inside a longer name', 'Scan real-estate-2-documents (signed).pdf', 'Scan real-estate-1-documents (signed).pdf'],
    ['not a longer key that begins alike', 'real-estate-10-documents.pdf', 'real-estate-10-documents.pdf'],
    ['a file of no moved key', 'deed.pdf', 'deed.pdf'],
  ])('%s', (_what, name, renamed) => {
    expect(renamedBoxFile(name, removeFirst)).toBe(renamed);
  });

  it('never leaves a renamed file findable under a key it did not move to', () => {
    const renamed = renamedBoxFile('real-estate-0-documents.pdf', removeFirst);
    for (const key of ['real-estate-0-documents', 'real-estate-1-documents', 'real-estate-2-documents']) {
      expect(pickBoxFile([file(1, renamed)], key)).toBeNull();
    }
  });
});

describe('the box folder and the folders it empties', () => {
  // 1 info-profile root; 2 personal root; 3 Legal (the box's); 4 a stray
  // Legal deeper in the info tree; 5 a Legal the person made under Personal
  // Documents; 6 a second Legal directly under the root; 7 a top-level Legal.
  const folders = [
    folder(1, 'Information Profile Documents', null, 'info-profile'),
    folder(2, 'Personal Documents', null, 'personal'),
    folder(3, 'Legal', 1),
    folder(10, 'Estate', 1),
    folder(4, 'Legal', 10),
    folder(5, 'Legal', 2),
    folder(6, 'Legal', 1),
    folder(7, 'Legal', null),
  ];

  it('is the first folder of that name directly under the info-profile folder', () => {
    expect(boxFolder(folders, 'Legal', 1)?.id).toBe(3);
    expect(boxFolder(folders, 'Property', 1)).toBeNull();
  });

  it('empties only the folders of that name elsewhere inside the info-profile tree', () => {
    expect(foldersToEmpty(folders, 'Legal', 3, 1).map((f) => f.id)).toEqual([4]);
  });
});
