// The stored documents of the profile forms' upload boxes follow their list
// item when items are removed or dropped: every file that a moved key finds
// is renamed, all in one step, before the form is saved. When that save
// fails, the same files take their names back, again in one step.
import { nativeBridge } from '@/lib/native/bridge';
import { renamedBoxFile, type BoxDocumentMove } from '../model/uploadBox';
import { listFiles, renameFiles, type FileRename } from './files';
import { ensureBoxFolder } from './folders';

/** Every file of a folder (the store lists them all for a limit below 0). */
const ALL_FILES = -1;

const nothingToUndo = async () => {};

/**
 * Renames the files of the moves; answers how to give them their names
 * back. Outside the app window nothing is stored, so nothing moves.
 */
export function moveBoxDocuments(moves: readonly BoxDocumentMove[]): Promise<() => Promise<void>> {
  return nativeBridge().run(nothingToUndo, () => renameForMoves(moves));
}

async function renameForMoves(moves: readonly BoxDocumentMove[]): Promise<() => Promise<void>> {
  const byFolder = new Map<string, BoxDocumentMove[]>();
  for (const move of moves) byFolder.set(move.folder, [...(byFolder.get(move.folder) ?? []), move]);
  const renames: FileRename[] = [];
  const undo: FileRename[] = [];
  for (const [folder, folderMoves] of byFolder) {
    const { folderId } = await ensureBoxFolder(folder);
    for (const file of await listFiles(folderId, ALL_FILES)) {
      const name = renamedBoxFile(file.original_name, folderMoves);
      if (name === file.original_name) continue;
      renames.push({ fileId: file.id, name });
      undo.push({ fileId: file.id, name: file.original_name });
    }
  }
  if (renames.length > 0) await renameFiles(renames);
  return async () => {
    if (undo.length > 0) await renameFiles(undo);
  };
}
