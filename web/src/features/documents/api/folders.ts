// Making sure the folders the documents feature keeps exist: the two category
// folders, the sub-folders under "Information Profile Documents" and an
// upload box's folder. Each of these reads the folder list and creates what
// is missing, so two of them running side by side (the view and a box, or
// two boxes of one form) would both see a folder missing and both create
// it. They therefore run one after another, in the order they were asked.
//
// The file and folder commands use the database's tables as they find them;
// only the profile commands make them. So before its first file or folder
// command the page reads the stored profile once (as the dashboard does),
// and a person who opens Documents before anything else never meets a
// missing table.
import { loadProfileResult, PROFILE_NOT_JSON, PROFILE_NOT_OBJECT } from '@/features/profile-store';
import { initializeApp, nativeBridge, type NativeBridge } from '@/lib/native/bridge';
import { INFO_PROFILE_CATEGORY, INFO_PROFILE_SUBFOLDERS, PERSONAL_CATEGORY, type CategoryIds } from '../model/tree';
import { boxFolder } from '../model/uploadBox';
import { createFolder, ensureCategoryFolder, listFolders, type Folder } from './files';

let queue: Promise<unknown> = Promise.resolve();

/** Runs `work` after every folder set-up asked for before it has ended. */
export function oneAtATime<T>(work: () => Promise<T>): Promise<T> {
  const run = queue.then(work, work);
  queue = run.catch(() => undefined);
  return run;
}

export const NO_CATEGORY_FOLDER = 'The category folder could not be made';

// Per bridge (a page has one; unit tests install their own), kept once it has worked.
const storeReady = new WeakMap<NativeBridge, Promise<void>>();

/**
 * Makes sure the database has its tables: the data folders, then one read
 * of the stored profile, which creates them. A stored profile that is not
 * JSON was still read (the tables exist); a failed read fails with its text
 * and is tried again on the next call.
 */
export function ensureDocumentStore(): Promise<void> {
  const bridge = nativeBridge();
  let ready = storeReady.get(bridge);
  if (!ready) {
    ready = (async () => {
      await initializeApp();
      const loaded = await loadProfileResult();
      if (!loaded.ok && loaded.error !== PROFILE_NOT_JSON && loaded.error !== PROFILE_NOT_OBJECT) throw new Error(loaded.error);
    })();
    storeReady.set(bridge, ready);
    ready.catch(() => {
      if (storeReady.get(bridge) === ready) storeReady.delete(bridge);
    });
  }
  return ready;
}

async function categoryFolder(category: { category: string; defaultName: string }): Promise<Folder> {
  const folder = await ensureCategoryFolder(category.category, category.defaultName);
  if (!folder) throw new Error(NO_CATEGORY_FOLDER);
  return folder;
}

/**
 * Ensures both category folders and the nine sub-folders under
 * "Information Profile Documents" (created in their order, each only when
 * no folder of that name is directly under it); answers the category ids.
 */
export function ensureDocumentFolders(): Promise<CategoryIds> {
  return oneAtATime(async () => {
    await ensureDocumentStore();
    const personal = await categoryFolder(PERSONAL_CATEGORY);
    const infoProfile = await categoryFolder(INFO_PROFILE_CATEGORY);
    const folders = await listFolders();
    for (const name of INFO_PROFILE_SUBFOLDERS) {
      if (!folders.some((folder) => folder.parent_id === infoProfile.id && folder.name === name)) {
        await createFolder(name, infoProfile.id);
      }
    }
    return { personal: personal.id, infoProfile: infoProfile.id };
  });
}

export type BoxFolderFailure = 'category' | 'folder';

export class BoxFolderError extends Error {
  constructor(
    readonly failure: BoxFolderFailure,
    cause: unknown,
  ) {
    super(failure === 'category' ? NO_CATEGORY_FOLDER : String(cause));
  }
}

/**
 * An upload box's folder: the one named `name` directly under "Information
 * Profile Documents", created when absent. Answers it with the folder list
 * it was found in (after any creation) and the category folder's id.
 */
export function ensureBoxFolder(name: string): Promise<{ folderId: number; infoProfileId: number; folders: Folder[] }> {
  return oneAtATime(async () => {
    let infoProfile: Folder;
    try {
      await ensureDocumentStore();
      infoProfile = await categoryFolder(INFO_PROFILE_CATEGORY);
    } catch (error) {
      throw new BoxFolderError('category', error);
    }
    try {
      let folders = await listFolders();
      let folder = boxFolder(folders, name, infoProfile.id);
      if (!folder) {
        const made = await createFolder(name, infoProfile.id);
        if (!made) throw new Error(`The folder ${name} could not be made`);
        folders = await listFolders();
        folder = boxFolder(folders, name, infoProfile.id) ?? made;
      }
      return { folderId: folder.id, infoProfileId: infoProfile.id, folders };
    } catch (error) {
      throw new BoxFolderError('folder', error);
    }
  });
}
