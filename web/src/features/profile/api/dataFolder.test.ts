import { describe, expect, it, vi } from 'vitest';
import { DATA_FOLDER_APP_ONLY, DATA_FOLDER_NOT_FOUND, showDataFolder, type DataFolderDeps } from './dataFolder';

function deps(overrides: Partial<DataFolderDeps> = {}) {
  const toast = { success: vi.fn(), info: vi.fn(), error: vi.fn() };
  const all: DataFolderDeps = {
    isAppWindow: () => true,
    openDataDir: vi.fn(async () => '/home/ana/.local/share/Quillory'),
    getDataDir: vi.fn(async () => '/home/ana/.local/share/Quillory'),
    copy: vi.fn(async () => {}),
    toast,
    ...overrides,
  };
  return { ...all, toast };
}

describe('Show Data Folder', () => {
  it('outside the app window shows the error toast and calls nothing', async () => {
    const d = deps({ isAppWindow: () => false });
    await showDataFolder(d);
    expect(d.toast.error).toHaveBeenCalledWith(DATA_FOLDER_APP_ONLY);
    expect(d.openDataDir).not.toHaveBeenCalled();
    expect(d.getDataDir).not.toHaveBeenCalled();
  });

  it('opens the folder, copies its path and says so', async () => {
    const d = deps();
    await showDataFolder(d);
    expect(d.copy).toHaveBeenCalledWith('/home/ana/.local/share/Quillory');
    expect(d.toast.success).toHaveBeenCalledWith(
      'Opened the Quillory data folder.\n\nPath:\n/home/ana/.local/share/Quillory\n\n(Path copied to clipboard.)',
    );
  });

  it('leaves out the clipboard line when there is no clipboard or the copy fails', async () => {
    for (const copy of [null, vi.fn(async () => Promise.reject(new Error('denied')))]) {
      const d = deps({ copy });
      await showDataFolder(d);
      expect(d.toast.success).toHaveBeenCalledWith('Opened the Quillory data folder.\n\nPath:\n/home/ana/.local/share/Quillory');
    }
  });

  it('tells the path when the folder could not be opened, else that it was not found', async () => {
    const found = deps({ openDataDir: vi.fn(async () => null) });
    await showDataFolder(found);
    expect(found.toast.info).toHaveBeenCalledWith('Data folder path: /home/ana/.local/share/Quillory');

    const lost = deps({ openDataDir: vi.fn(async () => null), getDataDir: vi.fn(async () => null) });
    await showDataFolder(lost);
    expect(lost.toast.error).toHaveBeenCalledWith(DATA_FOLDER_NOT_FOUND);
  });
});
