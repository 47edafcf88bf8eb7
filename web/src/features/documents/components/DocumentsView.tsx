// The view "documents": the filing cabinet of the local encrypted store.
// It browses the category folders and the folders and files under them,
// uploads files into the current folder (with a cloud copy of each in cloud
// mode), opens, downloads, renames, moves and deletes items, keeps an
// expiry date and important dates per file, and lists the documents of the
// family group's members.
import { ChevronRight, Folder as FolderIcon, FolderPlus, Home, Trash2, Upload } from 'lucide-react';
import { useCallback, useEffect, useMemo, useRef, useState, type KeyboardEvent, type MouseEvent } from 'react';
import { useSearchParams } from 'react-router';
import { toast } from 'sonner';
import { Button } from '@/components/ui/button';
import { Spinner } from '@/components/ui/spinner';
import { ViewFrame } from '@/components/ViewFrame';
import { useSyncStatus } from '@/features/sync-status';
import type { ApiUser } from '@/lib/api/client';
import { errorText } from '@/lib/errors';
import { nativeBridge } from '@/lib/native/bridge';
import { cn } from '@/lib/utils';
import { cloudCopiesOn, sendCloudCopy, useDocumentsService } from '../api/cloudCopy';
import { createFolder, deleteFile, deleteFolder, listFiles, listFolders, moveFile, openFileInSystem, readFileBytes, renameFolder, saveUpload, updateFileMetadata } from '../api/files';
import { downloadStoredFile } from '../api/download';
import { ensureDocumentFolders } from '../api/folders';
import type { FileMetadata } from '../model/metadata';
import {
  crumbLabel,
  deepLinkLocation,
  FAMILY_GENERAL_PATH,
  FAMILY_INFO_PROFILE_PATH,
  FAMILY_PATH,
  FAMILY_ROOTS,
  familyItems,
  fileItems,
  folderItems,
  folderListingKey,
  isFamilyPath,
  isUnder,
  LISTING_LIMIT,
  listedFolderId,
  listingKey,
  openedTrail,
  PERSONAL_PATH,
  INFO_PROFILE_PATH,
  ROOT_PATH,
  TOP_ROOTS,
  uploadCategory,
  type CategoryIds,
  type Crumb,
  type FileItem,
  type FolderItem,
  type ViewItem,
} from '../model/tree';
import { batchToast } from '../model/uploadToast';
import { FileDetailsDialog } from './FileDetailsDialog';
import { DeleteDialog, NewFolderDialog, RenameDialog } from './FolderDialogs';
import { ItemGrid } from './ItemGrid';
import { ItemMenu, type MenuState } from './ItemMenu';

/** The file chooser's filter. */
export const ACCEPTED_UPLOADS =
  '.pdf,.doc,.docx,.xls,.xlsx,.ppt,.pptx,.txt,.rtf,.odt,.ods,.odp,.jpg,.jpeg,.png,.gif,.bmp,.tiff,.svg,.webp,.heic,.mp4,.mov,.avi,.mp3,.wav,.zip,.rar';

/** A deep-linked file is scrolled into view at once and once more after this delay. */
const SCROLL_AGAIN_MS = 400;

export interface DocumentsViewProps {
  /** The signed-in person (document cloud copies need one). */
  user?: ApiUser | null;
}

interface UploadProgress {
  index: number;
  count: number;
  name: string;
  stage: 'saving' | 'copying';
}

type Dialog =
  | { kind: 'new-folder' }
  | { kind: 'rename'; item: ViewItem }
  | { kind: 'delete'; item: ViewItem }
  | { kind: 'details'; item: FileItem }
  | null;

const FOREIGN_KEY = 'FOREIGN KEY';

/** What a click on is not a click on the view's empty space. */
const INTERACTIVE = '[role=option], button, a, input, label, select, textarea';

function parseId(text: string | null): number | null {
  if (text === null || !/^\d+$/.test(text.trim())) return null;
  const value = Number(text.trim());
  return Number.isSafeInteger(value) ? value : null;
}

const placeOf = (path: string, folderId: number | null) => `${folderId ?? ''}:${path}`;

/** A root category item with its folder id once the category folders are known. */
function withCategoryId(item: FolderItem, categories: CategoryIds | null): FolderItem {
  if (!categories) return item;
  if (item.path === PERSONAL_PATH) return { ...item, folderId: categories.personal };
  if (item.path === INFO_PROFILE_PATH) return { ...item, folderId: categories.infoProfile };
  return item;
}

export function DocumentsView({ user = null }: DocumentsViewProps) {
  const service = useDocumentsService();
  const { setSavingLocal, setSyncingCloud } = useSyncStatus();
  const [searchParams] = useSearchParams();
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
  const [dialog, setDialog] = useState<Dialog>(null);
  const [menu, setMenu] = useState<MenuState | null>(null);
  const [progress, setProgress] = useState<UploadProgress | null>(null);
  // A failure to open the place shown (its path and folder).
  const [loadError, setLoadError] = useState<{ place: string; text: string } | null>(null);
  const chooser = useRef<HTMLInputElement | null>(null);
  const live = useRef(true);
  const previewUrls = useRef(new Map<string, string>());
  const appliedLink = useRef<string | null>(null);
  const copies = cloudCopiesOn(user);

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
  const linkFolder = parseId(searchParams.get('folderId'));
  const linkFile = parseId(searchParams.get('fileId'));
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

  // ---- actions on items ---------------------------------------------------------------------

  const openFile = async (item: FileItem) => {
    if (item.fileId === null) return;
    toast.info('Opening file...');
    try {
      await openFileInSystem(item.fileId);
    } catch (error) {
      console.error(`${item.name} could not be opened:`, errorText(error));
      toast.error('Failed to open file', { description: errorText(error) });
    }
  };

  const activate = (item: ViewItem) => {
    if (item.type === 'folder') openFolder(item);
    else if (item.source === 'local') setDialog({ kind: 'details', item });
  };

  const download = async (item: ViewItem) => {
    if (item.type !== 'file' || item.fileId === null) return;
    try {
      const where = await downloadStoredFile(item.fileId, item.name, item.mime);
      toast.success('File downloaded', where ? { description: `Saved to ${where}` } : undefined);
    } catch (error) {
      console.error(`${item.name} could not be downloaded:`, errorText(error));
      toast.error('Failed to download file', { description: `${errorText(error)}. Please try again.` });
    }
  };

  const copyName = async (item: ViewItem) => {
    try {
      await navigator.clipboard.writeText(item.name);
      toast.success('Filename copied to clipboard');
    } catch (error) {
      console.error('The name could not be copied:', errorText(error));
      toast.error('Failed to copy filename', { description: 'The clipboard is not available; select the name in the details instead.' });
    }
  };

  const createNewFolder = async (name: string): Promise<boolean> => {
    try {
      await createFolder(name, folderHere);
      toast.success(`Folder "${name}" created`);
      reload();
      return true;
    } catch (error) {
      console.error('The folder could not be created:', errorText(error));
      toast.error('Failed to create folder', { description: `${errorText(error)}. Your name is kept; try again.` });
      return false;
    }
  };

  const rename = async (item: ViewItem, name: string): Promise<boolean> => {
    if (item.type !== 'folder' || item.folderId === null) return true;
    try {
      await renameFolder(item.folderId, name);
      toast.success(`Renamed to "${name}"`);
      reload();
      return true;
    } catch (error) {
      console.error('The folder could not be renamed:', errorText(error));
      toast.error('Failed to rename', { description: `${errorText(error)}. Your name is kept; try again.` });
      return false;
    }
  };

  const remove = async (item: ViewItem) => {
    try {
      if (item.type === 'folder') {
        if (item.source !== 'local' || item.folderId === null) return;
        await deleteFolder(item.folderId);
      } else {
        if (item.fileId === null) return;
        await deleteFile(item.fileId);
      }
      toast.success(`Deleted "${item.name}"`);
      setSelection((old) => {
        const next = new Set(old);
        next.delete(item.key);
        return next;
      });
      setDialog(null);
      reload();
    } catch (error) {
      console.error(`${item.name} could not be deleted:`, errorText(error));
      const text = errorText(error);
      toast.error('Failed to delete', {
        description: text.includes(FOREIGN_KEY)
          ? 'The folder still holds files. Move or delete them first, then delete the folder.'
          : `${text}. Please try again.`,
      });
    }
  };

  const saveMetadata = async (item: FileItem, metadata: FileMetadata) => {
    if (item.fileId === null) return;
    try {
      await updateFileMetadata(item.fileId, metadata);
      toast.success('File metadata saved');
      setDialog(null);
      reload();
    } catch (error) {
      console.error('The file details could not be saved:', errorText(error));
      toast.error('Failed to save metadata', { description: `${errorText(error)}. Your changes are still in the dialog; try again.` });
    }
  };

  const canDrop = (dragged: ViewItem, target: ViewItem) =>
    dragged.type === 'file' && dragged.source === 'local' && target.type === 'folder' && target.source === 'local';

  const move = async (dragged: ViewItem, target: ViewItem) => {
    if (!canDrop(dragged, target) || dragged.type !== 'file' || target.type !== 'folder') return;
    if (dragged.fileId === null || target.folderId === null) return;
    try {
      await moveFile(dragged.fileId, target.folderId);
      toast.success(`Moved "${dragged.name}" to "${target.name}"`);
      setSelection((old) => {
        const next = new Set(old);
        next.delete(dragged.key);
        return next;
      });
      reload();
    } catch (error) {
      console.error(`${dragged.name} could not be moved:`, errorText(error));
      toast.error('Failed to move file', { description: `${errorText(error)}. The file stays where it was.` });
    }
  };

  const select = (item: ViewItem, toggle: boolean) => {
    setSelection((old) => {
      if (!toggle) return new Set([item.key]);
      const next = new Set(old);
      if (next.has(item.key)) next.delete(item.key);
      else next.add(item.key);
      return next;
    });
  };

  // A menu opened on an item outside the selection makes that item the
  // selection, so what the toolbar then does falls on the item pointed at.
  const showMenu = (item: ViewItem, x: number, y: number) => {
    setSelection((old) => (old.has(item.key) ? old : new Set([item.key])));
    setMenu({ item, x, y });
  };

  // Escape, or a click on the view's empty space, clears the selection.
  // Keys and clicks in the dialogs and menus (outside this element, though
  // inside the view's tree) and on the view's own controls are theirs.
  const clearOnEscape = (event: KeyboardEvent<HTMLElement>) => {
    if (event.key !== 'Escape' || event.defaultPrevented || !event.currentTarget.contains(event.target as Node)) return;
    setSelection((old) => (old.size === 0 ? old : new Set()));
  };
  const clearOnEmptyClick = (event: MouseEvent<HTMLElement>) => {
    const target = event.target as Element;
    if (!event.currentTarget.contains(target) || target.closest(INTERACTIVE)) return;
    setSelection((old) => (old.size === 0 ? old : new Set()));
  };

  // ---- uploads ------------------------------------------------------------------------------

  const upload = async (files: File[]) => {
    if (files.length === 0 || folderHere === null) return;
    const folderId = folderHere;
    const category = uploadCategory(path, trail);
    const copying = copies;
    let saved = 0;
    let copyFailures = 0;
    setSavingLocal(true);
    try {
      for (const [index, file] of files.entries()) {
        if (live.current) setProgress({ index: index + 1, count: files.length, name: file.name, stage: 'saving' });
        try {
          await saveUpload(file, 'document', folderId);
        } catch (error) {
          console.error(`${file.name} could not be stored:`, errorText(error));
          toast.error('Failed to upload files', {
            description: `${saved} of ${files.length} file(s) were saved before "${file.name}" failed: ${errorText(error)}. Upload the rest again.`,
          });
          return;
        }
        saved += 1;
        if (!copying) continue;
        if (live.current) setProgress({ index: index + 1, count: files.length, name: file.name, stage: 'copying' });
        setSyncingCloud(true);
        try {
          await sendCloudCopy(service, {
            bytes: new Uint8Array(await file.arrayBuffer()),
            fileName: file.name,
            fileSize: file.size,
            mimeType: file.type,
            category,
          });
        } catch (error) {
          copyFailures += 1;
          console.error(`The cloud copy of ${file.name} failed:`, errorText(error));
        } finally {
          setSyncingCloud(false);
        }
      }
      const text = batchToast({ saved, copying, copyFailures });
      if (text.kind === 'success') toast.success(text.title);
      else toast.warning(text.title, { description: text.description });
    } finally {
      setSavingLocal(false);
      if (live.current) {
        setProgress(null);
        reload();
      }
    }
  };

  // ---- what is shown ------------------------------------------------------------------------

  const inFamily = isFamilyPath(path);
  // The folder that new folders and uploads go into (none at the top and in the family folders).
  const folderHere = categories && path !== ROOT_PATH && !inFamily ? listedFolderId(path, currentFolderId, categories) : null;
  const canAdd = folderHere !== null;
  const selectedItems = items.filter((item) => selection.has(item.key));
  const firstSelected = selectedItems[0] ?? null;
  const loaded = path === ROOT_PATH || path === FAMILY_PATH || (shownListing !== null && loadedKeys.has(shownListing)) || !nativeBridge().inAppWindow;
  useEffect(() => {
    if (!loaded || !focusListing.current) return;
    focusListing.current = false;
    const target = listingArea.current?.querySelector<HTMLElement>('[role=option][tabindex="0"]') ?? listingArea.current;
    target?.focus();
  }, [loaded, items]);
  const hasCloudBadge = (item: ViewItem) =>
    item.type === 'folder' ? cloudNames.categories.has(item.name.toLowerCase()) : cloudNames.files.has(item.name.toLowerCase());
  const busy = progress !== null;

  const addButtons = (
    <>
      <Button variant="outline" onClick={() => setDialog({ kind: 'new-folder' })}>
        <FolderPlus className="h-4 w-4" aria-hidden />
        New Folder
      </Button>
      <Button onClick={() => chooser.current?.click()} disabled={busy}>
        <Upload className="h-4 w-4" aria-hidden />
        Upload Files
      </Button>
    </>
  );

  return (
    <div className="min-h-full" onKeyDown={clearOnEscape} onClick={clearOnEmptyClick}>
      <ViewFrame title="Documents" description="View and manage your uploaded documents">
        <div className="flex flex-wrap items-center justify-between gap-3">
          <nav aria-label="Breadcrumb">
            <ol className="flex flex-wrap items-center gap-1 text-sm">
              <li>
                <Button variant="ghost" size="sm" aria-current={trail.length === 0 ? 'page' : undefined} onClick={() => goTo(null)}>
                  <Home className="h-4 w-4" aria-hidden />
                  Home
                </Button>
              </li>
              {trail.map((crumb, index) => (
                <li key={crumb.path} className="flex items-center gap-1">
                  <ChevronRight className="h-4 w-4 text-muted-foreground" aria-hidden />
                  <Button
                    variant="ghost"
                    size="sm"
                    aria-current={index === trail.length - 1 ? 'page' : undefined}
                    className={cn(index === trail.length - 1 && 'font-semibold')}
                    onClick={() => goTo(crumb)}
                  >
                    {crumbLabel(crumb.segment)}
                  </Button>
                </li>
              ))}
            </ol>
          </nav>
          <div className="flex items-center gap-2">
            {firstSelected ? (
              <>
                <span className="text-sm text-muted-foreground" aria-live="polite">{`${selection.size} selected`}</span>
                {(firstSelected.source === 'local') && (
                  <Button variant="outline" className="text-destructive" onClick={() => setDialog({ kind: 'delete', item: firstSelected })}>
                    <Trash2 className="h-4 w-4" aria-hidden />
                    Delete
                  </Button>
                )}
              </>
            ) : (
              canAdd && addButtons
            )}
          </div>
        </div>

        {progress && (
          <div role="status" className="flex flex-col gap-2 rounded-lg border bg-card p-3 text-sm">
            <span>
              {progress.stage === 'saving' ? 'Saving' : 'Copying to the cloud'} {progress.index} of {progress.count}: {progress.name}
            </span>
            <progress
              className="h-2 w-full"
              aria-label="Upload progress"
              max={progress.count * 2}
              value={(progress.index - 1) * 2 + (progress.stage === 'saving' ? 0 : 1)}
            />
          </div>
        )}

        <div ref={listingArea} tabIndex={-1} className="outline-none" aria-busy={!loaded}>
          {loadError && loadError.place === placeOf(path, currentFolderId) && !loaded ? (
            <div role="alert" className="flex items-start gap-3 rounded-lg border border-destructive/40 bg-destructive/10 p-4 text-sm">
              <div className="flex flex-1 flex-col gap-1">
                <p className="font-semibold">This folder could not be opened.</p>
                <p className="text-muted-foreground">{loadError.text}</p>
              </div>
              <Button size="sm" variant="outline" onClick={reload}>
                Try Again
              </Button>
            </div>
          ) : !loaded ? (
            <div className="flex justify-center p-10">
              <Spinner className="h-6 w-6" />
            </div>
          ) : items.length === 0 ? (
            <div className="flex flex-col items-center gap-3 rounded-xl border border-dashed p-10 text-center">
              <FolderIcon className="h-12 w-12 text-muted-foreground" aria-hidden />
              <p className="font-medium">This folder is empty</p>
              <p className="text-sm text-muted-foreground">Create folders or upload files to get started</p>
              {canAdd && <div className="flex gap-2">{addButtons}</div>}
            </div>
          ) : (
            <ItemGrid
              label={trail.length ? crumbLabel(trail[trail.length - 1].segment) : 'Documents'}
              items={items}
              selection={selection}
              previews={previews}
              hasCloudBadge={hasCloudBadge}
              highlighted={highlighted}
              onSelect={select}
              onActivate={activate}
              onMenu={showMenu}
              canDrop={canDrop}
              onDrop={(dragged, target) => void move(dragged, target)}
            />
          )}
        </div>

        <input
          ref={chooser}
          type="file"
          multiple
          accept={ACCEPTED_UPLOADS}
          className="hidden"
          data-testid="documents-upload-input"
          onChange={(event) => {
            const files = Array.from(event.target.files ?? []);
            event.target.value = '';
            void upload(files);
          }}
        />

        <ItemMenu
          menu={menu}
          onClose={() => setMenu(null)}
          actions={{
            open: (item) => (item.type === 'folder' ? openFolder(item) : void openFile(item)),
            rename: (item) => setDialog({ kind: 'rename', item }),
            remove: (item) => setDialog({ kind: 'delete', item }),
            download: (item) => void download(item),
            copyName: (item) => void copyName(item),
          }}
        />
        <NewFolderDialog open={dialog?.kind === 'new-folder'} onOpenChange={(open) => !open && setDialog(null)} onCreate={createNewFolder} />
        <RenameDialog item={dialog?.kind === 'rename' ? dialog.item : null} onOpenChange={(open) => !open && setDialog(null)} onRename={rename} />
        <DeleteDialog item={dialog?.kind === 'delete' ? dialog.item : null} onOpenChange={(open) => !open && setDialog(null)} onDelete={remove} />
        <FileDetailsDialog
          file={dialog?.kind === 'details' ? dialog.item : null}
          open={dialog?.kind === 'details'}
          onOpenChange={(open) => !open && setDialog(null)}
          onView={(item) => {
            setDialog(null);
            void openFile(item);
          }}
          onDelete={(item) => setDialog({ kind: 'delete', item })}
          onSaveMetadata={saveMetadata}
        />
      </ViewFrame>
    </div>
  );
}
