// The documents view's items: the fixed roots, the category folders with the
// sub-folders kept under "Information Profile Documents", and the items made
// from the local store's folders and files and from the family members'
// documents of the cloud service. Items live in memory only and are rebuilt
// on every listing.
import type { Folder, SavedFile } from '../api/files';
import { readFileMetadata, type FileMetadata } from './metadata';

export const PERSONAL_CATEGORY = { category: 'personal', defaultName: 'Personal Documents' } as const;
export const INFO_PROFILE_CATEGORY = { category: 'info-profile', defaultName: 'Information Profile Documents' } as const;

/** The sub-folders kept under "Information Profile Documents", in this order. */
export const INFO_PROFILE_SUBFOLDERS = [
  'Property',
  'Legal',
  'Business',
  'Family',
  'Estate',
  'Personal',
  'Insurance',
  'Healthcare',
  'Financial',
] as const;

/** How many files of a folder the view lists (the newest). */
export const LISTING_LIMIT = 100;

export const ROOT_PATH = '/';
export const PERSONAL_PATH = '/personal';
export const INFO_PROFILE_PATH = '/info-profile';
export const FAMILY_PATH = '/family';
export const FAMILY_INFO_PROFILE_PATH = '/family/info-profile';
export const FAMILY_GENERAL_PATH = '/family/general';

export interface CategoryIds {
  personal: number;
  infoProfile: number;
}

/** Where a folder item comes from: a fixed root, the local store, or a family member. */
export type FolderSource = 'root' | 'local' | 'member';

export interface FolderItem {
  key: string;
  type: 'folder';
  name: string;
  path: string;
  source: FolderSource;
  /** The local store's folder id (for the two category roots, the category folder's once known). */
  folderId: number | null;
}

export interface FileItem {
  key: string;
  type: 'file';
  name: string;
  path: string;
  /** "local" files are the store's; "family" files are a family member's, listed only. */
  source: 'local' | 'family';
  /** The store's file id (local files only). */
  fileId: number | null;
  mime: string;
  size: number;
  createdAt: string | null;
  metadata?: FileMetadata;
  /** The store's record (local files only). */
  record?: SavedFile;
}

export type ViewItem = FolderItem | FileItem;

const root = (key: string, name: string, path: string): FolderItem => ({ key, type: 'folder', name, path, source: 'root', folderId: null });

/** The roots shown at "/", in order. */
export const TOP_ROOTS: readonly FolderItem[] = [
  root('personal', PERSONAL_CATEGORY.defaultName, PERSONAL_PATH),
  root('info-profile', INFO_PROFILE_CATEGORY.defaultName, INFO_PROFILE_PATH),
  root('family-shared', 'Shared Family Folder', FAMILY_PATH),
];

/** The two folders of "Shared Family Folder". */
export const FAMILY_ROOTS: readonly FolderItem[] = [
  root('family-info-profile', 'Information Profile Documents', FAMILY_INFO_PROFILE_PATH),
  root('family-general', 'General Documents', FAMILY_GENERAL_PATH),
];

/** All five fixed root items. */
export const DOCUMENT_ROOTS: readonly FolderItem[] = [...TOP_ROOTS, ...FAMILY_ROOTS];

export function childPath(parentPath: string, name: string): string {
  return parentPath === ROOT_PATH ? `/${name}` : `${parentPath}/${name}`;
}

export function isUnder(path: string, base: string): boolean {
  return path === base || path.startsWith(`${base}/`);
}

/** Whether the path lies in the shared family folder. */
export function isFamilyPath(path: string): boolean {
  return isUnder(path, FAMILY_PATH);
}

/** Whether a path shows the local store's listing (a category folder or a folder below one). */
export function isLocalPath(path: string): boolean {
  return isUnder(path, PERSONAL_PATH) || isUnder(path, INFO_PROFILE_PATH);
}

/** The folder a local path lists: the category folder for the two roots, else the current folder. */
export function listedFolderId(path: string, currentFolderId: number | null, categories: CategoryIds): number | null {
  if (path === PERSONAL_PATH) return categories.personal;
  if (path === INFO_PROFILE_PATH) return categories.infoProfile;
  return currentFolderId;
}

/**
 * The key a listing is kept under: a local path's listing by the store's
 * folder it lists (two sibling folders may share a name, and so a path),
 * any other path's by the path. Null while the folder is not known yet.
 */
export function listingKey(path: string, currentFolderId: number | null, categories: CategoryIds | null): string | null {
  if (!isLocalPath(path)) return path;
  const folderId = categories ? listedFolderId(path, currentFolderId, categories) : path === PERSONAL_PATH || path === INFO_PROFILE_PATH ? null : currentFolderId;
  return folderId === null ? null : folderListingKey(folderId);
}

export function folderListingKey(folderId: number): string {
  return `folder:${folderId}`;
}

/** The folder items of one listing: the folders directly under `parentId`, without the category folders, in the list's order. */
export function folderItems(folders: readonly Folder[], parentId: number, parentPath: string, categories: CategoryIds): FolderItem[] {
  return folders
    .filter((folder) => folder.parent_id === parentId && folder.id !== categories.personal && folder.id !== categories.infoProfile)
    .map((folder) => ({
      key: `local-folder-${folder.id}`,
      type: 'folder',
      name: folder.name,
      path: childPath(parentPath, folder.name),
      source: 'local',
      folderId: folder.id,
    }));
}

/** The file items of one listing, in the order answered (newest first), at most LISTING_LIMIT. */
export function fileItems(files: readonly SavedFile[], parentPath: string): FileItem[] {
  return files.slice(0, LISTING_LIMIT).map((file) => ({
    key: `local-file-${file.id}`,
    type: 'file',
    name: file.original_name,
    path: childPath(parentPath, file.original_name),
    source: 'local',
    fileId: file.id,
    mime: typeof file.mime === 'string' ? file.mime : '',
    size: typeof file.size === 'number' ? file.size : 0,
    createdAt: typeof file.created_at === 'string' ? file.created_at : null,
    metadata: file.metadata === undefined ? undefined : readFileMetadata(file.metadata),
    record: file,
  }));
}

interface MemberDocuments {
  member?: { id?: unknown; name?: unknown };
  documents?: { id?: unknown; fileName?: unknown; mimeType?: unknown; fileSize?: unknown; createdAt?: unknown }[];
}

/**
 * The family folders' contents from the service's answer: a folder item per
 * member under `parentPath`, and each member's documents under the member's
 * path. Records without a member id are skipped.
 */
export function familyItems(memberDocuments: Record<string, unknown>, parentPath: string): Map<string, ViewItem[]> {
  const out = new Map<string, ViewItem[]>();
  const members: FolderItem[] = [];
  for (const value of Object.values(memberDocuments ?? {})) {
    const entry = value as MemberDocuments | null;
    const id = entry?.member?.id;
    if (id === undefined || id === null || id === '') continue;
    const memberId = String(id);
    const path = childPath(parentPath, memberId);
    members.push({
      key: `member-${memberId}`,
      type: 'folder',
      name: typeof entry?.member?.name === 'string' ? entry.member.name : memberId,
      path,
      source: 'member',
      folderId: null,
    });
    const documents: FileItem[] = (Array.isArray(entry?.documents) ? entry.documents : []).map((doc) => {
      const name = typeof doc?.fileName === 'string' ? doc.fileName : '';
      const size = Number.parseInt(String(doc?.fileSize ?? ''), 10);
      return {
        key: String(doc?.id ?? name),
        type: 'file',
        name,
        path: childPath(path, name),
        source: 'family',
        fileId: null,
        mime: typeof doc?.mimeType === 'string' ? doc.mimeType : '',
        size: Number.isFinite(size) ? size : 0,
        createdAt: typeof doc?.createdAt === 'string' ? doc.createdAt : null,
      };
    });
    out.set(path, documents);
  }
  out.set(parentPath, members);
  return out;
}

/** One entry of the breadcrumb: a path segment and the folder it opens. */
export interface Crumb {
  segment: string;
  path: string;
  folderId: number | null;
}

/** A breadcrumb label: every "-" a blank, every word starting with a capital. */
export function crumbLabel(segment: string): string {
  return segment
    .replace(/-/g, ' ')
    .split(' ')
    .map((word) => (word ? word[0].toUpperCase() + word.slice(1) : word))
    .join(' ');
}

/** The trail after opening `item` from a view whose trail is `trail`. */
export function openedTrail(trail: readonly Crumb[], item: FolderItem, segment: string): Crumb[] {
  const kept = trail.filter((crumb) => item.path.startsWith(`${crumb.path}/`));
  return [...kept, { segment, path: item.path, folderId: item.folderId }];
}

/** The category of a document cloud copy made from the view at `path` with this trail. */
export function uploadCategory(path: string, trail: readonly Crumb[]): string {
  if (isUnder(path, INFO_PROFILE_PATH)) return INFO_PROFILE_CATEGORY.category;
  const current = trail[trail.length - 1];
  if (path.startsWith(`${PERSONAL_PATH}/`) && current && current.path === path && current.folderId !== null) return current.segment;
  return PERSONAL_CATEGORY.category;
}

/** The parent chain of a folder, top first (the folder itself last); null when the id is unknown. */
export function folderChain(folders: readonly Folder[], folderId: number): Folder[] | null {
  const byId = new Map(folders.map((folder) => [folder.id, folder]));
  const chain: Folder[] = [];
  let current = byId.get(folderId);
  if (!current) return null;
  const seen = new Set<number>();
  while (current && !seen.has(current.id)) {
    seen.add(current.id);
    chain.unshift(current);
    current = current.parent_id === null || current.parent_id === undefined ? undefined : byId.get(current.parent_id);
  }
  return chain;
}

/** Where a deep link to a folder leads: the path, the breadcrumb trail and the folder; null when no such folder exists. */
export function deepLinkLocation(
  folders: readonly Folder[],
  folderId: number,
  categories: CategoryIds,
): { path: string; trail: Crumb[]; folderId: number } | null {
  const chain = folderChain(folders, folderId);
  if (!chain) return null;
  let base = ROOT_PATH;
  const trail: Crumb[] = [];
  let names = chain;
  if (chain[0].id === categories.infoProfile || chain[0].id === categories.personal) {
    base = chain[0].id === categories.infoProfile ? INFO_PROFILE_PATH : PERSONAL_PATH;
    trail.push({ segment: base.slice(1), path: base, folderId: chain[0].id });
    names = chain.slice(1);
  }
  let path = base;
  for (const folder of names) {
    path = childPath(path, folder.name);
    trail.push({ segment: folder.name, path, folderId: folder.id });
  }
  return { path, trail, folderId };
}

/** Whether a folder lies inside the tree of `rootId` (below it, not the root itself). */
export function isInsideTree(folders: readonly Folder[], folderId: number, rootId: number): boolean {
  const chain = folderChain(folders, folderId);
  return chain !== null && chain.length > 1 && chain[0].id === rootId;
}

/** The page element id of an item: a local file's is its key (a deep link scrolls to it). */
export function itemElementId(item: ViewItem): string {
  return item.type === 'file' && item.source === 'local' ? item.key : `documents-item-${item.key}`;
}
