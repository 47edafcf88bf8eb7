// The dialogs of the documents view: a new folder, renaming a folder, and
// deleting a folder or a file.
import { useState, type FormEvent } from 'react';
import { toast } from 'sonner';
import { Button } from '@/components/ui/button';
import { Dialog, DialogClose, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from '@/components/ui/dialog';
import { Input } from '@/components/ui/input';
import { useOnOpen } from '@/lib/useOnOpen';
import type { ViewItem } from '../model/tree';

interface NameDialogProps {
  open: boolean;
  onOpenChange(open: boolean): void;
  title: string;
  description: string;
  placeholder: string;
  initial: string;
  confirm: string;
  blankMessage: string;
  /** Carries out the change; answers whether the dialog may close (false keeps what was typed). */
  onConfirm(name: string): Promise<boolean>;
}

function NameDialog({ open, onOpenChange, title, description, placeholder, initial, confirm, blankMessage, onConfirm }: NameDialogProps) {
  const [name, setName] = useState(initial);
  const [busy, setBusy] = useState(false);
  useOnOpen(open, () => setName(initial), initial);

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (busy) return;
    if (name.trim() === '') {
      toast.error(blankMessage);
      return;
    }
    setBusy(true);
    try {
      if (await onConfirm(name)) {
        setName('');
        onOpenChange(false);
      }
    } finally {
      setBusy(false);
    }
  };

  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent>
        <form onSubmit={(event) => void submit(event)} className="grid gap-4">
          <DialogHeader>
            <DialogTitle className="break-all pr-6">{title}</DialogTitle>
            <DialogDescription>{description}</DialogDescription>
          </DialogHeader>
          <Input aria-label={placeholder} placeholder={placeholder} value={name} onChange={(event) => setName(event.target.value)} autoFocus />
          <DialogFooter>
            <DialogClose asChild>
              <Button variant="outline">Cancel</Button>
            </DialogClose>
            <Button type="submit" disabled={busy}>
              {confirm}
            </Button>
          </DialogFooter>
        </form>
      </DialogContent>
    </Dialog>
  );
}

export function NewFolderDialog(props: { open: boolean; onOpenChange(open: boolean): void; onCreate(name: string): Promise<boolean> }) {
  return (
    <NameDialog
      open={props.open}
      onOpenChange={props.onOpenChange}
      title="Create New Folder"
      description="Enter a name for the new folder"
      placeholder="Folder name"
      initial=""
      confirm="Create"
      blankMessage="Please enter a folder name"
      onConfirm={props.onCreate}
    />
  );
}

export function RenameDialog(props: { item: ViewItem | null; onOpenChange(open: boolean): void; onRename(item: ViewItem, name: string): Promise<boolean> }) {
  const { item } = props;
  return (
    <NameDialog
      open={item !== null}
      onOpenChange={props.onOpenChange}
      title={`Rename ${item?.name ?? ''}`}
      description="Enter a new name"
      placeholder="New name"
      initial={item?.name ?? ''}
      confirm="Rename"
      blankMessage="Please enter a name"
      onConfirm={(name) => (item ? props.onRename(item, name) : Promise.resolve(true))}
    />
  );
}

export function DeleteDialog(props: { item: ViewItem | null; onOpenChange(open: boolean): void; onDelete(item: ViewItem): Promise<void> }) {
  const { item } = props;
  const [busy, setBusy] = useState(false);
  return (
    <Dialog open={item !== null} onOpenChange={props.onOpenChange}>
      <DialogContent>
        <DialogHeader>
          <DialogTitle className="break-all pr-6">{`Delete ${item?.name ?? ''}?`}</DialogTitle>
          <DialogDescription className="whitespace-pre-line">
            {`${item?.type === 'folder' ? 'This folder and all its contents will be permanently deleted.' : 'This file will be permanently deleted.'}\nThis action cannot be undone.`}
          </DialogDescription>
        </DialogHeader>
        <DialogFooter>
          <DialogClose asChild>
            <Button variant="outline">Cancel</Button>
          </DialogClose>
          <Button
            variant="destructive"
            disabled={busy}
            onClick={async () => {
              if (!item) return;
              setBusy(true);
              try {
                await props.onDelete(item);
              } finally {
                setBusy(false);
              }
            }}
          >
            Delete
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
