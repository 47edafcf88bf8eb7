// The rules of a profile form's upload box: the name a chosen file is stored
// under, and which stored file the box shows.
import type { Folder, SavedFile } from '../api/files';
import { isInsideTree } from './tree';

/**
 * The stored name of a file chosen in the box with key `documentKey`: the key,
 * ".", and the chosen name's extension (the text after its last "."; the
 * whole name when it has none; "file" when that text is empty).
 */
export function storedUploadName(documentKey: string, fileName: string): string {
  const dot = fileName.lastIndexOf('.');
  const ext = dot < 0 ? fileName : fileName.slice(dot + 1);
  return `${documentKey}.${ext === '' ? 'file' : ext}`;
}

const WORD_CHAR = /[\p{L}\p{N}]/u;

/**
 * Whether `key` (lower case) stands in `name` at `at` as a word of its own
 * (no letter or digit touches it), case ignored.
 */
function isWordAt(name: string, key: string, at: number): boolean {
  const before = at === 0 ? '' : name[at - 1];
  const after = name[at + key.length] ?? '';
  return name.slice(at, at + key.length).toLowerCase() === key && !WORD_CHAR.test(before) && !WORD_CHAR.test(after);
}

function hasKeyAsWord(name: string, key: string): boolean {
  for (let at = name.indexOf(key); at >= 0; at = name.indexOf(key, at + 1)) {
    if (isWordAt(name, key, at)) return true;
  }
  return false;
}

/** A change of a box key's documents: see the profile forms' list items. */
export interface BoxDocumentMove {
  folder: string;
  from: string;
  to: string | null;
  removedName: string;
}

/**
 * A stored file's name after the moves: every place where a moved key
 * stands as a word (case ignored), as the box would find it, takes the
 * key's new form, or the removed item's name. All moves apply at once, so
 * a chain (1 to 0 while 0 is removed) never renames a file twice.
 */
export function renamedBoxFile(name: string, moves: readonly BoxDocumentMove[]): string {
  // The longest key first, so that one key inside another never wins.
  const keys = [...moves].sort((a, b) => b.from.length - a.from.length);
  let out = '';
  let at = 0;
  while (at < name.length) {
    const move = keys.find((candidate) => candidate.from !== '' && isWordAt(name, candidate.from.toLowerCase(), at));
    if (!move) {
      out += name[at];
      at += 1;
      continue;
    }
    out += move.to ?? move.removedName;
    at += move.from.length;
  }
  return out;
}

/**
 * The box's file among the files of its folder (newest first): the newest
 * one named exactly the key, "." and an extension (case ignored); when there
 * is none, the newest one whose name holds the key as a word of its own (so
 * the key "will" finds "My Will.pdf" but not "William.pdf").
 */
export function pickBoxFile(files: readonly SavedFile[], documentKey: string): SavedFile | null {
  const key = documentKey.toLowerCase();
  if (key === '') return null;
  const names = files.map((file) => (typeof file.original_name === 'string' ? file.original_name.toLowerCase() : ''));
  const exact = names.findIndex((name) => name.startsWith(`${key}.`) && !name.slice(key.length + 1).includes('.') && name.length > key.length + 1);
  if (exact >= 0) return files[exact];
  const word = names.findIndex((name) => hasKeyAsWord(name, key));
  return word >= 0 ? files[word] : null;
}

/**
 * The box's folder: the first folder named `folder` directly under the
 * "Information Profile Documents" folder, or null when there is none.
 */
export function boxFolder(folders: readonly Folder[], folder: string, infoProfileId: number): Folder | null {
  return folders.find((candidate) => candidate.parent_id === infoProfileId && candidate.name === folder) ?? null;
}

/**
 * The folders whose files the box moves into its own: every other folder
 * named `folder` inside the "Information Profile Documents" tree (never one
 * elsewhere, such as a folder of the same name that the person made under
 * "Personal Documents").
 */
export function foldersToEmpty(folders: readonly Folder[], folder: string, boxFolderId: number, infoProfileId: number): Folder[] {
  return folders.filter(
    (candidate) =>
      candidate.name === folder &&
      candidate.id !== boxFolderId &&
      candidate.parent_id !== infoProfileId &&
      isInsideTree(folders, candidate.id, infoProfileId),
  );
}
