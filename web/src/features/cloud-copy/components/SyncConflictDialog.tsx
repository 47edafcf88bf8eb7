import { AlertTriangle, Cloud, HardDrive, type LucideIcon } from 'lucide-react';
import { Badge } from '@/components/ui/badge';
import { Dialog, DialogContent, DialogDescription, DialogHeader, DialogTitle } from '@/components/ui/dialog';
import { cn } from '@/lib/utils';
import { formatTimeDifference } from '../model/conflict';

export interface SyncConflictDialogProps {
  open: boolean;
  onOpenChange(open: boolean): void;
  /** The two versions' times, in milliseconds since 1970. */
  localTime: number;
  cloudTime: number;
  localNewer: boolean;
  /** True for the local version, false for the cloud version. */
  onResolve(keepLocal: boolean): void;
}

function VersionButton({
  icon: Icon,
  title,
  time,
  place,
  newer,
  onChoose,
}: {
  icon: LucideIcon;
  title: string;
  time: number;
  place: string;
  newer: boolean;
  onChoose(): void;
}) {
  return (
    <button
      type="button"
      onClick={onChoose}
      className={cn(
        'flex flex-col gap-2 rounded-lg border p-4 text-left transition-colors hover:bg-accent focus-visible:outline-none focus-visible:ring-2 focus-visible:ring-ring',
        newer && 'border-primary bg-primary/5',
      )}
    >
      <span className="flex items-center gap-2 font-semibold">
        <Icon className="h-5 w-5" aria-hidden />
        {title}
        {newer && <Badge muted={false} className="ml-auto border-primary text-primary">Newer</Badge>}
      </span>
      <span className="text-sm">{new Date(time).toLocaleString()}</span>
      <span className="text-xs text-muted-foreground">
        {place}
        {newer && ' • Most recent'}
      </span>
    </button>
  );
}

/**
 * Asks which version of the profile to keep when the cloud copy is more
 * than an hour newer. Only a choice closes it: Escape and a click outside
 * leave it open.
 */
export function SyncConflictDialog({ open, onOpenChange, localTime, cloudTime, localNewer, onResolve }: SyncConflictDialogProps) {
  const keepOpen = (event: Event) => event.preventDefault();
  return (
    <Dialog open={open} onOpenChange={(next) => next && onOpenChange(next)}>
      <DialogContent hideClose className="max-w-xl" onEscapeKeyDown={keepOpen} onPointerDownOutside={keepOpen} onInteractOutside={keepOpen}>
        <DialogHeader>
          <DialogTitle className="flex items-center gap-2">
            <AlertTriangle className="h-5 w-5 text-amber-500" aria-hidden />
            Sync Conflict
          </DialogTitle>
          <DialogDescription>Your local and cloud data are out of sync. Choose which version to keep.</DialogDescription>
        </DialogHeader>
        <p className="rounded-md bg-muted p-3 text-sm text-muted-foreground">
          <strong>Note:</strong> The selected version will overwrite the other.
        </p>
        <div className="grid gap-3 md:grid-cols-2">
          <VersionButton
            icon={HardDrive}
            title="Local Version"
            time={localTime}
            place="Stored on this device"
            newer={localNewer}
            onChoose={() => onResolve(true)}
          />
          <VersionButton
            icon={Cloud}
            title="Cloud Version"
            time={cloudTime}
            place="Stored in the cloud"
            newer={!localNewer}
            onChoose={() => onResolve(false)}
          />
        </div>
        <p className="text-center text-sm text-muted-foreground">
          Difference: {formatTimeDifference(Math.max(localTime, cloudTime), Math.min(localTime, cloudTime))}
        </p>
      </DialogContent>
    </Dialog>
  );
}
