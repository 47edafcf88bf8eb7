// The view "documents": the filing cabinet of the local encrypted store.
// It browses the category folders and the folders and files under them,
// uploads files into the current folder (with a cloud copy of each in cloud
// mode), opens, downloads, renames, moves and deletes items, keeps an
// expiry date and important dates per file, and lists the documents of the
// family group's members. The tree (where the view stands, its listings,
// the selection and the moves) is useDocumentTree's; the uploads are
// useDocumentUploads'; this component holds the dialogs and the menu and
// the actions on items.
import { useRef, useState, type KeyboardEvent, type MouseEvent } from 'react';
import { useSearchParams } from 'react-router';
import { toast } from 'sonner';
import { ViewFrame } from '@/components/ViewFrame';
import type { ApiUser } from '@/lib/api/client';
import { errorText } from '@/lib/errors';
import { cloudCopiesOn, useDocumentsService } from '../api/cloudCopy';
import { downloadStoredFile } from '../api/download';
import { createFolder, deleteFile, deleteFolder, openFileInSystem, renameFolder, updateFileMetadata } from '../api/files';
import type { FileMetadata } from '../model/metadata';
import type { FileItem, ViewItem } from '../model/tree';
import { DocumentsListing } from './DocumentsListing';
import { AddButtons, DocumentsToolbar, UploadStatus } from './DocumentsToolbar';
import { FileDetailsDialog } from './FileDetailsDialog';
import { DeleteDialog, NewFolderDialog, RenameDialog } from './FolderDialogs';
import { ItemMenu, type MenuState } from './ItemMenu';
import { useDocumentTree } from './useDocumentTree';
import { useDocumentUploads } from './useDocumentUploads';

/** The file chooser's filter. */
export const ACCEPTED_UPLOADS =
  '.pdf,.doc,.docx,.xls,.xlsx,.ppt,.pptx,.txt,.rtf,.odt,.ods,.odp,.jpg,.jpeg,.png,.gif,.bmp,.tiff,.svg,.webp,.heic,.mp4,.mov,.avi,.mp3,.wav,.zip,.rar';

export interface DocumentsViewProps {
  /** The signed-in person (document cloud copies need one). */
  user?: ApiUser | null;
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

export function DocumentsView({ user = null }: DocumentsViewProps) {
  const service = useDocumentsService();
  const [searchParams] = useSearchParams();
  const copies = cloudCopiesOn(user);
  const tree = useDocumentTree({
    service,
    copies,
    link: { folderId: parseId(searchParams.get('folderId')), fileId: parseId(searchParams.get('fileId')) },
  });
  const { progress, upload } = useDocumentUploads({ service, copies, tree });
  const [dialog, setDialog] = useState<Dialog>(null);
  const [menu, setMenu] = useState<MenuState | null>(null);
  const chooser = useRef<HTMLInputElement | null>(null);
  const { reload } = tree;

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
    if (item.type === 'folder') tree.openFolder(item);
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
      await createFolder(name, tree.folderHere);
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
      tree.deselect(item.key);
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

  // A menu opened on an item outside the selection makes that item the
  // selection, so what the toolbar then does falls on the item pointed at.
  const showMenu = (item: ViewItem, x: number, y: number) => {
    tree.selectForMenu(item);
    setMenu({ item, x, y });
  };

  // Escape, or a click on the view's empty space, clears the selection.
  // Keys and clicks in the dialogs and menus (outside this element, though
  // inside the view's tree) and on the view's own controls are theirs.
  const clearOnEscape = (event: KeyboardEvent<HTMLElement>) => {
    if (event.key !== 'Escape' || event.defaultPrevented || !event.currentTarget.contains(event.target as Node)) return;
    tree.clearSelection();
  };
  const clearOnEmptyClick = (event: MouseEvent<HTMLElement>) => {
    const target = event.target as Element;
    if (!event.currentTarget.contains(target) || target.closest(INTERACTIVE)) return;
    tree.clearSelection();
  };

  // ---- what is shown ------------------------------------------------------------------------

  const addButtons =
    tree.folderHere !== null ? (
      <AddButtons busy={progress !== null} onNewFolder={() => setDialog({ kind: 'new-folder' })} onUpload={() => chooser.current?.click()} />
    ) : null;

  return (
    <div className="min-h-full" onKeyDown={clearOnEscape} onClick={clearOnEmptyClick}>
      <ViewFrame title="Documents" description="View and manage your uploaded documents">
        <DocumentsToolbar
          trail={tree.trail}
          onGoTo={tree.goTo}
          selectionSize={tree.selection.size}
          firstSelected={tree.selectedItems[0] ?? null}
          onDelete={(item) => setDialog({ kind: 'delete', item })}
          addButtons={addButtons}
        />

        {progress && <UploadStatus progress={progress} />}

        <DocumentsListing tree={tree} addButtons={addButtons} onActivate={activate} onMenu={showMenu} />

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
            open: (item) => (item.type === 'folder' ? tree.openFolder(item) : void openFile(item)),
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
