// The documents view's bar above the listing: the breadcrumb, and either the
// selection's count and its Delete or the buttons that add to the folder;
// below it, the progress of the uploads that run.
import { ChevronRight, FolderPlus, Home, Trash2, Upload } from 'lucide-react';
import type { ReactNode } from 'react';
import { Button } from '@/components/ui/button';
import { cn } from '@/lib/utils';
import { crumbLabel, type Crumb, type ViewItem } from '../model/tree';
import type { UploadProgress } from './useDocumentUploads';

export function Breadcrumb({ trail, onGoTo }: { trail: readonly Crumb[]; onGoTo(crumb: Crumb | null): void }) {
  return (
    <nav aria-label="Breadcrumb">
      <ol className="flex flex-wrap items-center gap-1 text-sm">
        <li>
          <Button variant="ghost" size="sm" aria-current={trail.length === 0 ? 'page' : undefined} onClick={() => onGoTo(null)}>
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
              onClick={() => onGoTo(crumb)}
            >
              {crumbLabel(crumb.segment)}
            </Button>
          </li>
        ))}
      </ol>
    </nav>
  );
}

/** "New Folder" and "Upload Files". */
export function AddButtons({ busy, onNewFolder, onUpload }: { busy: boolean; onNewFolder(): void; onUpload(): void }) {
  return (
    <>
      <Button variant="outline" onClick={onNewFolder}>
        <FolderPlus className="h-4 w-4" aria-hidden />
        New Folder
      </Button>
      <Button onClick={onUpload} disabled={busy}>
        <Upload className="h-4 w-4" aria-hidden />
        Upload Files
      </Button>
    </>
  );
}

export interface DocumentsToolbarProps {
  trail: readonly Crumb[];
  onGoTo(crumb: Crumb | null): void;
  /** How many items are selected, and the first of them. */
  selectionSize: number;
  firstSelected: ViewItem | null;
  onDelete(item: ViewItem): void;
  /** The buttons that add to the folder, where it takes new items. */
  addButtons: ReactNode | null;
}

export function DocumentsToolbar({ trail, onGoTo, selectionSize, firstSelected, onDelete, addButtons }: DocumentsToolbarProps) {
  return (
    <div className="flex flex-wrap items-center justify-between gap-3">
      <Breadcrumb trail={trail} onGoTo={onGoTo} />
      <div className="flex items-center gap-2">
        {firstSelected ? (
          <>
            <span className="text-sm text-muted-foreground" aria-live="polite">{`${selectionSize} selected`}</span>
            {(firstSelected.source === 'local') && (
              <Button variant="outline" className="text-destructive" onClick={() => onDelete(firstSelected)}>
                <Trash2 className="h-4 w-4" aria-hidden />
                Delete
              </Button>
            )}
          </>
        ) : (
          addButtons
        )}
      </div>
    </div>
  );
}

export function UploadStatus({ progress }: { progress: UploadProgress }) {
  return (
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
  );
}
