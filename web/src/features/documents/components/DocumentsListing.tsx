// The documents view's listing: the failure to open the folder, the spinner
// while it is listed, the empty folder, or the grid of its items.
import { Folder as FolderIcon } from 'lucide-react';
import type { ReactNode } from 'react';
import { Button } from '@/components/ui/button';
import { Spinner } from '@/components/ui/spinner';
import { crumbLabel } from '../model/tree';
import { ItemGrid, type ItemGridProps } from './ItemGrid';
import type { DocumentTree } from './useDocumentTree';

export interface DocumentsListingProps extends Pick<ItemGridProps, 'onActivate' | 'onMenu'> {
  tree: DocumentTree;
  /** The buttons that add to the folder, where it takes new items. */
  addButtons: ReactNode | null;
}

export function DocumentsListing({ tree, addButtons, onActivate, onMenu }: DocumentsListingProps) {
  const { trail, items, loaded, loadError, listingArea, reload, selection, previews, hasCloudBadge, highlighted, select, canDrop, move } = tree;
  return (
    <div ref={listingArea} tabIndex={-1} className="outline-none" aria-busy={!loaded}>
      {loadError !== null && !loaded ? (
        <div role="alert" className="flex items-start gap-3 rounded-lg border border-destructive/40 bg-destructive/10 p-4 text-sm">
          <div className="flex flex-1 flex-col gap-1">
            <p className="font-semibold">This folder could not be opened.</p>
            <p className="text-muted-foreground">{loadError}</p>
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
          {addButtons && <div className="flex gap-2">{addButtons}</div>}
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
          onActivate={onActivate}
          onMenu={onMenu}
          canDrop={canDrop}
          onDrop={(dragged, target) => void move(dragged, target)}
        />
      )}
    </div>
  );
}
