// The menu of a view item (secondary click, or Shift+F10 / the menu key on
// the focused item): opened at the pointer, or at the item for the keyboard.
import { Copy, Download, ExternalLink, FolderOpen, Pencil, Trash2 } from 'lucide-react';
import { DropdownMenu, DropdownMenuContent, DropdownMenuItem, DropdownMenuSeparator, DropdownMenuTrigger } from '@/components/ui/dropdown-menu';
import { itemElementId, type ViewItem } from '../model/tree';

export interface MenuState {
  item: ViewItem;
  x: number;
  y: number;
}

export interface ItemMenuActions {
  open(item: ViewItem): void;
  rename(item: ViewItem): void;
  remove(item: ViewItem): void;
  download(item: ViewItem): void;
  copyName(item: ViewItem): void;
}

/** What the menu offers for an item: folders of the local store can be renamed and deleted; local files opened, downloaded and deleted. */
export function menuEntries(item: ViewItem): ('open' | 'rename' | 'download' | 'copyName' | 'remove')[] {
  if (item.type === 'folder') return item.source === 'local' ? ['open', 'rename', 'remove'] : ['open'];
  return item.source === 'local' ? ['open', 'download', 'copyName', 'remove'] : ['copyName'];
}

export function ItemMenu({ menu, onClose, actions }: { menu: MenuState | null; onClose(): void; actions: ItemMenuActions }) {
  if (!menu) return null;
  const { item } = menu;
  const entries = menuEntries(item);
  return (
    <DropdownMenu open onOpenChange={(open) => !open && onClose()}>
      <DropdownMenuTrigger asChild>
        <span aria-hidden className="pointer-events-none fixed h-0 w-0" style={{ left: menu.x, top: menu.y }} />
      </DropdownMenuTrigger>
      <DropdownMenuContent
        align="start"
        sideOffset={2}
        aria-label={`Actions for ${item.name}`}
        onCloseAutoFocus={(event) => {
          // Back to the item the menu was opened for.
          event.preventDefault();
          document.getElementById(itemElementId(item))?.focus();
        }}
      >
        {entries.includes('open') && (
          <DropdownMenuItem onSelect={() => actions.open(item)}>
            {item.type === 'folder' ? <FolderOpen className="h-4 w-4" /> : <ExternalLink className="h-4 w-4" />}
            Open
          </DropdownMenuItem>
        )}
        {entries.includes('download') && (
          <DropdownMenuItem onSelect={() => actions.download(item)}>
            <Download className="h-4 w-4" />
            Download
          </DropdownMenuItem>
        )}
        {entries.includes('copyName') && (
          <DropdownMenuItem onSelect={() => actions.copyName(item)}>
            <Copy className="h-4 w-4" />
            Copy Name
          </DropdownMenuItem>
        )}
        {entries.includes('rename') && (
          <DropdownMenuItem onSelect={() => actions.rename(item)}>
            <Pencil className="h-4 w-4" />
            Rename
          </DropdownMenuItem>
        )}
        {entries.includes('remove') && (
          <>
            <DropdownMenuSeparator />
            <DropdownMenuItem className="text-destructive" onSelect={() => actions.remove(item)}>
              <Trash2 className="h-4 w-4" />
              Delete
            </DropdownMenuItem>
          </>
        )}
      </DropdownMenuContent>
    </DropdownMenu>
  );
}
