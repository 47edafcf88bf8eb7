// The toolbar's "Show Data Folder": opens the data folder and tells where it is.
import { errorText } from '@/lib/errors';

export interface DataFolderDeps {
  isAppWindow(): boolean;
  openDataDir(): Promise<string | null>;
  getDataDir(): Promise<string | null>;
  /** Copies text to the clipboard; null when there is no clipboard. */
  copy: ((text: string) => Promise<void>) | null;
  toast: {
    success(message: string): void;
    info(message: string): void;
    error(message: string): void;
  };
}

export const DATA_FOLDER_APP_ONLY = 'This debug action is only available in the desktop app.';
export const DATA_FOLDER_NOT_FOUND = 'Unable to locate data folder. Check console logs for details.';

export async function showDataFolder(deps: DataFolderDeps): Promise<void> {
  if (!deps.isAppWindow()) {
    deps.toast.error(DATA_FOLDER_APP_ONLY);
    return;
  }
  const opened = await deps.openDataDir();
  if (opened) {
    let message = `Opened the Quillory data folder.\n\nPath:\n${opened}`;
    if (deps.copy) {
      try {
        await deps.copy(opened);
        message += '\n\n(Path copied to clipboard.)';
      } catch (error) {
        console.warn('The data folder path could not be copied:', errorText(error));
      }
    }
    deps.toast.success(message);
    return;
  }
  const path = await deps.getDataDir();
  if (path) deps.toast.info(`Data folder path: ${path}`);
  else deps.toast.error(DATA_FOLDER_NOT_FOUND);
}
