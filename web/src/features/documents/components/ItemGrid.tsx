// The items of the current folder as a grid that works with the pointer and
// the keyboard alike. It is a list box of several choices: a click (or
// Space) selects an item alone, with Shift, Control or Command held it adds
// or removes it; a double click (or Enter) opens it; a secondary click (or
// Shift+F10 / the menu key) opens its menu; the arrow keys, Home and End
// move between items. Items can be dragged onto folders.
import { Cloud, Folder } from 'lucide-react';
import { useState, type DragEvent, type KeyboardEvent, type MouseEvent } from 'react';
import { cn } from '@/lib/utils';
import { formatSize } from '../model/format';
import { itemElementId, type ViewItem } from '../model/tree';
import { FileTileIcon } from './FileTileIcon';

export interface ItemGridProps {
  label: string;
  items: readonly ViewItem[];
  selection: ReadonlySet<string>;
  /** Previews of image files, by item key. */
  previews: ReadonlyMap<string, string>;
  hasCloudBadge(item: ViewItem): boolean;
  highlighted: string | null;
  onSelect(item: ViewItem, toggle: boolean): void;
  onActivate(item: ViewItem): void;
  onMenu(item: ViewItem, x: number, y: number): void;
  /** Whether a drop of `dragged` on `target` does something. */
  canDrop(dragged: ViewItem, target: ViewItem): boolean;
  onDrop(dragged: ViewItem, target: ViewItem): void;
}

const DRAG_TYPE = 'application/x-quillory-item';

export function ItemGrid({ label, items, selection, previews, hasCloudBadge, highlighted, onSelect, onActivate, onMenu, canDrop, onDrop }: ItemGridProps) {
  const [focusKey, setFocusKey] = useState<string | null>(null);
  const [dragKey, setDragKey] = useState<string | null>(null);
  const [dropKey, setDropKey] = useState<string | null>(null);
  const tabKey = items.some((item) => item.key === focusKey) ? focusKey : (items[0]?.key ?? null);
  const dragged = items.find((item) => item.key === dragKey) ?? null;

  const focusItem = (index: number) => {
    const item = items[Math.max(0, Math.min(items.length - 1, index))];
    if (!item) return;
    setFocusKey(item.key);
    document.getElementById(itemElementId(item))?.focus();
  };

  const onKeyDown = (event: KeyboardEvent<HTMLElement>, item: ViewItem, index: number) => {
    const toggle = event.ctrlKey || event.metaKey;
    if (event.key === 'ContextMenu' || (event.shiftKey && event.key === 'F10')) {
      event.preventDefault();
      const box = event.currentTarget.getBoundingClientRect();
      onMenu(item, box.left + box.width / 2, box.top + box.height / 2);
    } else if (event.key === 'Enter') {
      event.preventDefault();
      onActivate(item);
    } else if (event.key === ' ') {
      event.preventDefault();
      onSelect(item, toggle || event.shiftKey);
    } else if (event.key === 'ArrowRight' || event.key === 'ArrowDown') {
      event.preventDefault();
      focusItem(index + 1);
    } else if (event.key === 'ArrowLeft' || event.key === 'ArrowUp') {
      event.preventDefault();
      focusItem(index - 1);
    } else if (event.key === 'Home') {
      event.preventDefault();
      focusItem(0);
    } else if (event.key === 'End') {
      event.preventDefault();
      focusItem(items.length - 1);
    }
  };

  const onClick = (event: MouseEvent<HTMLElement>, item: ViewItem) => {
    setFocusKey(item.key);
    onSelect(item, event.shiftKey || event.ctrlKey || event.metaKey);
  };

  const dropAllowed = (target: ViewItem) => target.type === 'folder' && dragged !== null && dragged.key !== target.key;

  return (
    <div
      role="listbox"
      aria-label={label}
      aria-multiselectable
      className="grid grid-cols-2 gap-4 sm:grid-cols-3 md:grid-cols-4 lg:grid-cols-5 xl:grid-cols-6"
    >
      {items.map((item, index) => {
        const selected = selection.has(item.key);
        const preview = previews.get(item.key);
        return (
          <div
            key={item.key}
            id={itemElementId(item)}
            role="option"
            aria-selected={selected}
            tabIndex={item.key === tabKey ? 0 : -1}
            draggable
            data-item-key={item.key}
            onClick={(event) => onClick(event, item)}
            onDoubleClick={() => onActivate(item)}
            onContextMenu={(event) => {
              event.preventDefault();
              setFocusKey(item.key);
              onMenu(item, event.clientX, event.clientY);
            }}
            onKeyDown={(event) => onKeyDown(event, item, index)}
            onFocus={() => setFocusKey(item.key)}
            onDragStart={(event: DragEvent<HTMLDivElement>) => {
              event.dataTransfer.setData(DRAG_TYPE, item.key);
              event.dataTransfer.effectAllowed = 'move';
              setDragKey(item.key);
            }}
            onDragEnd={() => {
              setDragKey(null);
              setDropKey(null);
            }}
            onDragOver={(event) => {
              if (!dropAllowed(item)) return;
              event.preventDefault();
              event.dataTransfer.dropEffect = dragged && canDrop(dragged, item) ? 'move' : 'none';
              setDropKey(item.key);
            }}
            onDragLeave={() => setDropKey((key) => (key === item.key ? null : key))}
            onDrop={(event) => {
              event.preventDefault();
              setDropKey(null);
              setDragKey(null);
              if (dragged && dropAllowed(item) && canDrop(dragged, item)) onDrop(dragged, item);
            }}
            className={cn(
              'relative flex cursor-default select-none flex-col items-center gap-2 rounded-xl border bg-card p-3 text-center outline-none',
              'focus-visible:ring-2 focus-visible:ring-ring',
              selected && 'border-primary bg-accent',
              dropKey === item.key && 'border-primary ring-2 ring-primary',
              highlighted === item.key && 'ring-2 ring-amber-400',
            )}
          >
            {hasCloudBadge(item) && <Cloud className="absolute right-2 top-2 h-4 w-4 text-sky-600" aria-hidden data-testid="cloud-badge" />}
            {item.type === 'folder' ? (
              <Folder className="h-14 w-14 text-amber-500" aria-hidden />
            ) : preview ? (
              <img src={preview} alt="" className="h-14 w-14 rounded-lg object-cover" />
            ) : (
              <FileTileIcon mime={item.mime} name={item.name} className="h-14 w-14" />
            )}
            <span className="w-full truncate text-sm font-medium" title={item.name}>
              {item.name}
            </span>
            {item.type === 'file' && <span className="text-xs text-muted-foreground">{formatSize(item.size)}</span>}
            {hasCloudBadge(item) && <span className="sr-only">, in the cloud</span>}
          </div>
        );
      })}
    </div>
  );
}
