import { AlertTriangle } from 'lucide-react';
import { useId, useState } from 'react';
import { Button } from '@/components/ui/button';
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from '@/components/ui/dialog';
import { ErrorBox } from '@/components/ui/error-box';
import { Input, Label } from '@/components/ui/input';
import { deleteAccount } from '../api/account';

export const CONFIRMATION_TEXT = 'DELETE MY ACCOUNT';

const DELETED_DATA = [
  'Your profile and all sections',
  "All sections you've shared with others",
  'All sections shared with you',
  'All suggestions and notifications',
  'Your account credentials',
];

export interface DeleteAccountDialogProps {
  open: boolean;
  onOpenChange(open: boolean): void;
  /** The account is gone (and the person signed out). */
  onSuccess(): void;
}

/** Deletes the account at the cloud service once the person typed the confirmation exactly. */
export function DeleteAccountDialog({ open, onOpenChange, onSuccess }: DeleteAccountDialogProps) {
  const [text, setText] = useState('');
  const [error, setError] = useState<string | null>(null);
  const [deleting, setDeleting] = useState(false);
  const fieldId = useId();

  const close = (next: boolean) => {
    if (next) return;
    if (deleting) return;
    setText('');
    setError(null);
    onOpenChange(false);
  };

  const confirm = async () => {
    if (deleting) return;
    if (text !== CONFIRMATION_TEXT) {
      setError(`You must type "${CONFIRMATION_TEXT}" exactly`);
      return;
    }
    setDeleting(true);
    setError(null);
    const failure = await deleteAccount(text);
    if (failure !== null) {
      setError(failure);
      setDeleting(false);
      return;
    }
    onSuccess();
  };

  return (
    <Dialog open={open} onOpenChange={close}>
      <DialogContent className="max-w-lg" hideClose={deleting}>
        <form
          className="grid gap-4"
          onSubmit={(event) => {
            event.preventDefault();
            void confirm();
          }}
        >
          <DialogHeader>
            <DialogTitle className="flex items-center gap-2 text-red-600">
              <AlertTriangle className="h-5 w-5" aria-hidden />
              Delete Account
            </DialogTitle>
            <DialogDescription>This action cannot be undone. This will permanently delete your account and all associated data.</DialogDescription>
          </DialogHeader>
          <div className="rounded-lg border border-red-200 bg-red-50 p-4 text-sm text-red-800 dark:border-red-900 dark:bg-red-950 dark:text-red-200">
            <p className="font-medium">The following data will be permanently deleted:</p>
            <ul className="mt-2 list-disc pl-5">
              {DELETED_DATA.map((line) => (
                <li key={line}>{line}</li>
              ))}
            </ul>
          </div>
          <div className="grid gap-2">
            <Label htmlFor={fieldId}>
              Type <strong>{CONFIRMATION_TEXT}</strong> to confirm:
            </Label>
            <Input
              id={fieldId}
              autoComplete="off"
              placeholder={CONFIRMATION_TEXT}
              value={text}
              disabled={deleting}
              onChange={(event) => setText(event.target.value)}
              onKeyDown={(event) => {
                // Enter checks the text even while the button is disabled.
                if (event.key !== 'Enter') return;
                event.preventDefault();
                void confirm();
              }}
            />
          </div>
          {error && <ErrorBox>{error}</ErrorBox>}
          <DialogFooter>
            <Button variant="outline" disabled={deleting} onClick={() => close(false)}>
              Cancel
            </Button>
            <Button type="submit" variant="destructive" disabled={deleting || text !== CONFIRMATION_TEXT}>
              {deleting ? 'Deleting...' : 'Delete Account Permanently'}
            </Button>
          </DialogFooter>
        </form>
      </DialogContent>
    </Dialog>
  );
}
