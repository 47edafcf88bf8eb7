// The documents view's tree: where the view stands (the path, its folder and
// the breadcrumb), the listings of the folders opened so far, the selection,
// the image previews, the cloud badges, a deep link from the page's address
// and the moves of files between folders. The view itself only shows it.
import { useCallback, useEffect, useMemo, useRef, useState, type RefObject } from 'react';
import { toast } from 'sonner';
import { errorText } from '@/lib/errors';
import { nativeBridge } from '@/lib/native/bridge';
import type { DocumentsService } from '../api/cloudCopy';
import { listFiles, listFolders, moveFile, readFileBytes } from '../api/files';
import { ensureDocumentFolders } from '../api/folders';
import {
  deepLinkLocation,
  FAMILY_GENERAL_PATH,
  FAMILY_INFO_PROFILE_PATH,
  FAMILY_PATH,
  FAMILY_ROOTS,
  familyItems,
  fileItems,
  folderItems,
  folderListingKey,
  INFO_PROFILE_PATH,
  isFamilyPath,
  isUnder,
  LISTING_LIMIT,
  listedFolderId,
  listingKey,
  openedTrail,
  PERSONAL_PATH,
  ROOT_PATH,
  TOP_ROOTS,
  uploadCategory,
  type CategoryIds,
  type Crumb,
  type FileItem,
  type FolderItem,
  type ViewItem,
} from '../model/tree';

/** A deep-linked file is scrolled into view at once and once more after this delay. */
const SCROLL_AGAIN_MS = 400;

const placeOf = (path: string, folderId: number | null) => `${folderId ?? ''}:${path}`;

/** A root category item with its folder id once the category folders are known. */
function withCategoryId(item: FolderItem, categories: CategoryIds | null): FolderItem {
  if (!categories) return item;
  if (item.path === PERSONAL_PATH) return { ...item, folderId: categories.personal };
  if (item.path === INFO_PROFILE_PATH) return { ...item, folderId: categories.infoProfile };
  return item;
}

export interface DocumentTreeOptions {
  service: DocumentsService;
  /** Whether documents get cloud copies (and the service is asked for the cloud badges). */
  copies: boolean;
  /** The folder and the file in it that the page's address names, if any. */
  link: { folderId: number | null; fileId: number | null };
}

export interface DocumentTree {
  path: string;
  trail: Crumb[];
  /** The items shown: the roots at "/", the two family folders at "/family", else the listing of the folder. */
  items: ViewItem[];
  /** Whether the place shown has been listed (or needs no listing). */
  loaded: boolean;
  /** Why the place shown could not be opened; null while nothing failed there. */
  loadError: string | null;
  selection: ReadonlySet<string>;
  /** The selected items, in the order shown. */
  selectedItems: ViewItem[];
  previews: ReadonlyMap<string, string>;
  /** The key of the deep-linked file. */
  highlighted: string | null;
  /** The folder that new folders and uploads go into (none at the top and in the family folders). */
  folderHere: number | null;
  /** The category the cloud copies of uploads here are filed under. */
  uploadCategory(): string;
  /** The element around the listing, which keeps the focus when a folder is opened from inside it. */
  listingArea: RefObject<HTMLDivElement | null>;
  hasCloudBadge(item: ViewItem): boolean;
  /** Lists the place shown again (after a change). */
  reload(): void;
  openFolder(item: FolderItem): void;
  /** Goes to a crumb of the breadcrumb, or to the top for null. */
  goTo(crumb: Crumb | null): void;
  /** Selects the item alone, or adds it to the selection or takes it out (`toggle`). */
  select(item: ViewItem, toggle: boolean): void;
  /** The item becomes the selection unless it is in it already. */
  selectForMenu(item: ViewItem): void;
  /** Takes an item out of the selection. */
  deselect(key: string): void;
  clearSelection(): void;
  canDrop(dragged: ViewItem, target: ViewItem): boolean;
  /** Moves a local file into a local folder. */
  move(dragged: ViewItem, target: ViewItem): Promise<void>;
}

export function useDocumentTree({ service, copies, link: { folderId: linkFolder, fileId: linkFile } }: DocumentTreeOptions): DocumentTree {
  const [path, setPath] = useState(ROOT_PATH);
  const [currentFolderId, setCurrentFolderId] = useState<number | null>(null);
  const [trail, setTrail] = useState<Crumb[]>([]);
  const [categories, setCategories] = useState<CategoryIds | null>(null);
  // Listings by listing key (listingKey): a local folder's by its id, a family path's by the path.
  const [children, setChildren] = useState<ReadonlyMap<string, ViewItem[]>>(new Map());
  const [loadedKeys, setLoadedKeys] = useState<ReadonlySet<string>>(new Set());
  const [reloads, setReloads] = useState(0);
  const [selection, setSelection] = useState<ReadonlySet<string>>(new Set());
  const [previews, setPreviews] = useState<ReadonlyMap<string, string>>(new Map());
  const [cloudNames, setCloudNames] = useState<{ files: ReadonlySet<string>; categories: ReadonlySet<string> }>({
    files: new Set(),
    categories: new Set(),
  });
  const [highlighted, setHighlighted] = useState<string | null>(null);
  const [pendingScroll, setPendingScroll] = useState<{ listing: string; key: string } | null>(null);
  // A failure to open the place shown (its path and folder).
  const [loadError, setLoadError] = useState<{ place: string; text: string } | null>(null);
  const live = useRef(true);
  const previewUrls = useRef(new Map<string, string>());
  const appliedLink = useRef<string | null>(null);

  useEffect(() => {
    live.current = true;
    const urls = previewUrls.current;
    return () => {
      live.current = false;
      for (const url of urls.values()) URL.revokeObjectURL(url);
      urls.clear();
    };
  }, []);

  const reload = useCallback(() => {
    setLoadError(null);
    setReloads((n) => n + 1);
  }, []);

  const putChildren = useCallback((entries: Map<string, ViewItem[]>) => {
    if (!live.current) return;
    setChildren((old) => new Map([...old, ...entries]));
    setLoadedKeys((old) => new Set([...old, ...entries.keys()]));
  }, []);

  // Image previews, read once per file for the life of the view.
  const readPreviews = useCallback(async (files: FileItem[]) => {
    for (const file of files) {
      if (!file.mime.startsWith('image/') || file.fileId === null || previewUrls.current.has(file.key)) continue;
      try {
        const bytes = await readFileBytes(file.fileId);
        if (!live.current) return;
        previewUrls.current.set(file.key, URL.createObjectURL(new Blob([bytes as BlobPart], { type: file.mime })));
        setPreviews(new Map(previewUrls.current));
      } catch (error) {
        console.error(`The preview of ${file.name} could not be read:`, errorText(error));
      }
    }
  }, []);

  // Opening the view, each change of folder and each reload: the category
  // folders and the sub-folders are made sure of, then the current folder is
  // listed. An answer that comes after the person has moved on (or asked
  // again) is dropped: only the folder shown is ever filled.
  useEffect(() => {
    if (!nativeBridge().inAppWindow) return;
    let current = true;
    (async () => {
      let ids: CategoryIds;
      try {
        ids = await ensureDocumentFolders();
      } catch (error) {
        console.error('The document folders could not be prepared:', errorText(error));
        if (current) setLoadError({ place: placeOf(path, currentFolderId), text: errorText(error) });
        return;
      }
      if (!live.current) return;
      setCategories((old) => (old && old.personal === ids.personal && old.infoProfile === ids.infoProfile ? old : ids));
      if (path === ROOT_PATH) return;
      if (isFamilyPath(path)) {
        const base = isUnder(path, FAMILY_INFO_PROFILE_PATH) ? FAMILY_INFO_PROFILE_PATH : isUnder(path, FAMILY_GENERAL_PATH) ? FAMILY_GENERAL_PATH : null;
        if (!base) return;
        try {
          const answer = await service.getFamilyMemberDocuments();
          if (current) putChildren(familyItems(answer.memberDocuments ?? {}, base));
        } catch (error) {
          console.error('The family documents could not be listed:', errorText(error));
          if (current) {
            toast.error('Failed to load family documents', { description: errorText(error) });
            setLoadError({ place: placeOf(path, currentFolderId), text: errorText(error) });
          }
        }
        return;
      }
      const folderId = listedFolderId(path, currentFolderId, ids);
      if (folderId === null) return;
      try {
        const [folders, files] = await Promise.all([listFolders(), listFiles(folderId, LISTING_LIMIT)]);
        if (!current) return;
        const fileList = fileItems(files, path);
        putChildren(new Map([[folderListingKey(folderId), [...folderItems(folders, folderId, path, ids), ...fileList]]]));
        void readPreviews(fileList);
      } catch (error) {
        console.error(`The folder ${path} could not be listed:`, errorText(error));
        if (current) {
          toast.error('Failed to load files', { description: errorText(error) });
          setLoadError({ place: placeOf(path, currentFolderId), text: errorText(error) });
        }
      }
    })();
    return () => {
      current = false;
    };
  }, [path, currentFolderId, reloads, service, putChildren, readPreviews]);

  // The items shown: the roots at "/", the two family folders at "/family",
  // else the loaded listing of the current folder.
  const shownListing = listingKey(path, currentFolderId, categories);
  const items = useMemo<ViewItem[]>(() => {
    if (path === ROOT_PATH) return TOP_ROOTS.map((item) => withCategoryId(item, categories));
    if (path === FAMILY_PATH) return [...FAMILY_ROOTS];
    return (shownListing !== null && children.get(shownListing)) || [];
  }, [path, shownListing, children, categories]);

  // Cloud badges: the names the service holds, asked again whenever the items change.
  useEffect(() => {
    if (!copies) return;
    let current = true;
    service.listCloudDocuments().then(
      (answer) => {
        if (!current) return;
        const documents = Array.isArray(answer?.documents) ? answer.documents : [];
        setCloudNames({
          files: new Set(documents.map((doc) => String(doc.fileName ?? '').toLowerCase())),
          categories: new Set(documents.map((doc) => String(doc.category ?? '').toLowerCase())),
        });
      },
      (error: unknown) => console.error('The cloud documents could not be listed:', errorText(error)),
    );
    return () => {
      current = false;
    };
  }, [children, copies, service]);

  // A deep link from the address: the folder `folderId`, and the file `fileId` in it.
  useEffect(() => {
    if (!categories || linkFolder === null) return;
    const link = `${linkFolder}/${linkFile ?? ''}`;
    if (appliedLink.current === link) return;
    appliedLink.current = link;
    let current = true;
    listFolders().then(
      (folders) => {
        if (!current || !live.current) return;
        const location = deepLinkLocation(folders, linkFolder, categories);
        if (!location) {
          console.warn(`A link names the folder ${linkFolder}, which does not exist`);
          return;
        }
        setPath(location.path);
        setTrail(location.trail);
        setCurrentFolderId(location.folderId);
        setSelection(new Set());
        if (linkFile !== null) {
          setHighlighted(`local-file-${linkFile}`);
          setPendingScroll({ listing: folderListingKey(location.folderId), key: `local-file-${linkFile}` });
        }
      },
      (error: unknown) => console.error('The folders of a link could not be listed:', errorText(error)),
    );
    return () => {
      current = false;
    };
  }, [categories, linkFolder, linkFile]);

  // The linked file is scrolled into the middle of the view once its folder has been listed.
  useEffect(() => {
    if (!pendingScroll || shownListing !== pendingScroll.listing || !loadedKeys.has(shownListing)) return;
    // eslint-disable-next-line react-hooks/set-state-in-effect -- the scroll is taken once, when its listing is shown
    setPendingScroll(null);
    const scroll = () => document.getElementById(pendingScroll.key)?.scrollIntoView({ behavior: 'smooth', block: 'center' });
    scroll();
    const timer = setTimeout(scroll, SCROLL_AGAIN_MS);
    return () => clearTimeout(timer);
  }, [pendingScroll, shownListing, loadedKeys]);

  // ---- navigation -------------------------------------------------------------------------

  // A folder opened from inside the grid hands the focus on to the new
  // listing (the item that had it is gone), so the keyboard stays in place.
  const focusListing = useRef(false);
  const listingArea = useRef<HTMLDivElement | null>(null);

  const openFolder = useCallback(
    (item: FolderItem) => {
      focusListing.current = listingArea.current?.contains(document.activeElement) ?? false;
      const segment = item.path.slice(item.path.lastIndexOf('/') + 1);
      setTrail((old) => openedTrail(old, item, segment));
      setPath(item.path);
      setCurrentFolderId(item.source === 'local' ? item.folderId : withCategoryId(item, categories).folderId);
      setSelection(new Set());
      setHighlighted(null);
    },
    [categories],
  );

  const goTo = (crumb: Crumb | null) => {
    if (!crumb) {
      setTrail([]);
      setPath(ROOT_PATH);
      setCurrentFolderId(null);
    } else {
      setTrail((old) => old.slice(0, old.findIndex((entry) => entry.path === crumb.path) + 1));
      setPath(crumb.path);
      const root = TOP_ROOTS.find((entry) => entry.path === crumb.path);
      setCurrentFolderId(root ? withCategoryId(root, categories).folderId : crumb.folderId);
    }
    setSelection(new Set());
    setHighlighted(null);
  };

  // ---- selection ----------------------------------------------------------------------------

  const select = (item: ViewItem, toggle: boolean) => {
    setSelection((old) => {
      if (!toggle) return new Set([item.key]);
      const next = new Set(old);
      if (next.has(item.key)) next.delete(item.key);
      else next.add(item.key);
      return next;
    });
  };

  const selectForMenu = (item: ViewItem) => setSelection((old) => (old.has(item.key) ? old : new Set([item.key])));

  const deselect = (key: string) =>
    setSelection((old) => {
      const next = new Set(old);
      next.delete(key);
      return next;
    });

  const clearSelection = () => setSelection((old) => (old.size === 0 ? old : new Set()));

  // ---- moves --------------------------------------------------------------------------------

  const canDrop = (dragged: ViewItem, target: ViewItem) =>
    dragged.type === 'file' && dragged.source === 'local' && target.type === 'folder' && target.source === 'local';

  const move = async (dragged: ViewItem, target: ViewItem) => {
    if (!canDrop(dragged, target) || dragged.type !== 'file' || target.type !== 'folder') return;
    if (dragged.fileId === null || target.folderId === null) return;
    try {
      await moveFile(dragged.fileId, target.folderId);
      toast.success(`Moved "${dragged.name}" to "${target.name}"`);
      deselect(dragged.key);
      reload();
    } catch (error) {
      console.error(`${dragged.name} could not be moved:`, errorText(error));
      toast.error('Failed to move file', { description: `${errorText(error)}. The file stays where it was.` });
    }
  };

  // ---- what is shown ------------------------------------------------------------------------

  const inFamily = isFamilyPath(path);
  const folderHere = categories && path !== ROOT_PATH && !inFamily ? listedFolderId(path, currentFolderId, categories) : null;
  const loaded =
    path === ROOT_PATH || path === FAMILY_PATH || (shownListing !== null && loadedKeys.has(shownListing)) || !nativeBridge().inAppWindow;
  useEffect(() => {
    if (!loaded || !focusListing.current) return;
    focusListing.current = false;
    const target = listingArea.current?.querySelector<HTMLElement>('[role=option][tabindex="0"]') ?? listingArea.current;
    target?.focus();
  }, [loaded, items]);

  return {
    path,
    trail,
    items,
    loaded,
    loadError: loadError && loadError.place === placeOf(path, currentFolderId) ? loadError.text : null,
    selection,
    selectedItems: items.filter((item) => selection.has(item.key)),
    previews,
    highlighted,
    folderHere,
    uploadCategory: () => uploadCategory(path, trail),
    listingArea,
    hasCloudBadge: (item) =>
      item.type === 'folder' ? cloudNames.categories.has(item.name.toLowerCase()) : cloudNames.files.has(item.name.toLowerCase()),
    reload,
    openFolder,
    goTo,
    select,
    selectForMenu,
    deselect,
    clearSelection,
    canDrop,
    move,
  };
}
