// "Download": a stored file's bytes handed to the web view as a download
// (see downloadBlob for where it goes and how its end is reported).
import { downloadBlob } from '@/lib/download';
import { readFileBytes } from './files';

/**
 * Downloads a stored file under `name`. Answers the path it was saved to in
 * the app window, null elsewhere; fails with the reason when it was not saved.
 */
export async function downloadStoredFile(fileId: number, name: string, mime: string): Promise<string | null> {
  const bytes = await readFileBytes(fileId);
  return downloadBlob(new Blob([bytes as BlobPart], { type: mime || 'application/octet-stream' }), name);
}
