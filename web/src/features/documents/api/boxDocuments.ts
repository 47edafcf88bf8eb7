// The stored documents of the profile forms' upload boxes follow their list
// item when items are removed or dropped: every file that a moved key finds
// is renamed, all in one step, before the form is saved.
import { renamedBoxFile, type BoxDocumentMove } from '../model/uploadBox';
import { listFiles, renameFiles, type FileRename } from './files';
import { ensureBoxFolder } from './folders';

/** Every file of a folder (the store lists them all for a limit below 0). */
const ALL_FILES = -1;

export async function moveBoxDocuments(moves: readonly BoxDocumentMove[]): Promise<void> {
  const byFolder = new Map<string, BoxDocumentMove[]>();
  for (const move of moves) byFolder.set(move.folder, [...(byFolder.get(move.folder) ?? []), move]);
  const renames: FileRename[] = [];
  for (const [folder, folderMoves] of byFolder) {
    const { folderId } = await ensureBoxFolder(folder);
    for (const file of await listFiles(folderId, ALL_FILES)) {
      const name = renamedBoxFile(file.original_name, folderMoves);
      if (name !== file.original_name) renames.push({ fileId: file.id, name });
    }
  }
  if (renames.length > 0) await renameFiles(renames);
}
