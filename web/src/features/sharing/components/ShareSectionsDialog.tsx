import { Check, CheckCircle2, Share2, UserPlus } from 'lucide-react';
import { useEffect, useId, useRef, useState, type KeyboardEvent } from 'react';
import { Button } from '@/components/ui/button';
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from '@/components/ui/dialog';
import { Input, Label } from '@/components/ui/input';
import { Spinner } from '@/components/ui/spinner';
import { ApiError } from '@/lib/api/errors';
import { cn } from '@/lib/utils';
import { sharesApi } from '../api/shares';
import { searchRecipients, wrapDeksForRecipient, type UserSuggestion } from '../api/sharing';
import { hasKeys, type ShareableEntry } from '../model/sharing';

export interface ShareSectionsDialogProps {
  open: boolean;
  onOpenChange(open: boolean): void;
  onShareSuccess(): void;
  entries: readonly ShareableEntry[];
}

type ShareRole = 'viewer' | 'suggester';

const MIN_SEARCH = 2;
const LIST_CLOSE_DELAY_MS = 200;
const RESET_DELAY_MS = 1_500;

function shareFailure(error: unknown): string {
  if (error instanceof ApiError) return error.message || 'Failed to share sections';
  if (typeof error === 'string' && error) return error;
  if (error instanceof Error && error.message) return error.message;
  return 'An unexpected error occurred';
}

/**
 * Shares chosen sections with another user. The inputs stay as they are
 * between openings until a share succeeds.
 */
export function ShareSectionsDialog({ open, onOpenChange, onShareSuccess, entries }: ShareSectionsDialogProps) {
  const [text, setText] = useState('');
  const [recipient, setRecipient] = useState<UserSuggestion | null>(null);
  const [suggestions, setSuggestions] = useState<UserSuggestion[]>([]);
  const [listOpen, setListOpen] = useState(false);
  const [active, setActive] = useState(-1);
  const [searching, setSearching] = useState(false);
  const [role, setRole] = useState<ShareRole>('viewer');
  const [selected, setSelected] = useState<ReadonlySet<string>>(new Set());
  const [error, setError] = useState<string | null>(null);
  const [sharing, setSharing] = useState(false);
  const [sharedWith, setSharedWith] = useState<string | null>(null);
  const search = useRef(0);
  const closeTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const resetTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const ids = { input: useId(), list: useId(), role: useId(), sections: useId() };

  useEffect(
    () => () => {
      if (closeTimer.current !== null) clearTimeout(closeTimer.current);
      if (resetTimer.current !== null) clearTimeout(resetTimer.current);
    },
    [],
  );

  const type = (value: string) => {
    setText(value);
    setRecipient(null);
    setError(null);
    setActive(-1);
    const seq = ++search.current;
    if (value.length < MIN_SEARCH) {
      setSuggestions([]);
      setListOpen(false);
      setSearching(false);
      return;
    }
    setSearching(true);
    void searchRecipients(value).then((users) => {
      // Answers may come out of order; only the one for the latest text counts.
      if (seq !== search.current) return;
      setSuggestions(users);
      setListOpen(users.length > 0);
      setSearching(false);
    });
  };

  const choose = (user: UserSuggestion) => {
    setText(user.email);
    setRecipient(user);
    setListOpen(false);
    setActive(-1);
  };

  const onInputKey = (event: KeyboardEvent<HTMLInputElement>) => {
    if (!listOpen || suggestions.length === 0) {
      if (event.key === 'ArrowDown' && suggestions.length > 0 && text.length >= MIN_SEARCH) {
        setListOpen(true);
        event.preventDefault();
      }
      return;
    }
    if (event.key === 'ArrowDown' || event.key === 'ArrowUp') {
      event.preventDefault();
      const step = event.key === 'ArrowDown' ? 1 : -1;
      setActive((old) => (old + step + suggestions.length) % suggestions.length);
    } else if (event.key === 'Enter' && active >= 0) {
      event.preventDefault();
      choose(suggestions[active]);
    } else if (event.key === 'Escape') {
      // Closes the list, not the dialog.
      event.preventDefault();
      event.stopPropagation();
      setListOpen(false);
    }
  };

  const chosenEntries = entries.filter((entry) => selected.has(String(entry.id)));
  const allSelected = entries.length > 0 && chosenEntries.length === entries.length;
  const toggleAll = () => setSelected(allSelected ? new Set() : new Set(entries.map((entry) => String(entry.id))));
  const toggle = (id: string, on: boolean) =>
    setSelected((old) => {
      const next = new Set(old);
      if (on) next.add(id);
      else next.delete(id);
      return next;
    });

  const reset = () => {
    setText('');
    setRecipient(null);
    setSuggestions([]);
    setSelected(new Set());
    setRole('viewer');
    setSharedWith(null);
    setError(null);
  };

  const share = async () => {
    if (!recipient || chosenEntries.length === 0) {
      setError('Please search for a user and select sections');
      return;
    }
    setSharing(true);
    setError(null);
    try {
      const chosen = chosenEntries.filter(hasKeys);
      if (chosen.length === 0) {
        setError('Selected sections are missing encryption data');
        return;
      }
      const wrapped = await wrapDeksForRecipient(
        chosen.map((entry) => ({ sectionId: entry.id, encryptedDek: entry.encryptedDek, dekNonce: entry.dekNonce })),
        recipient.publicKey,
      );
      await sharesApi.shareSections({
        recipientEmail: recipient.email,
        sectionIds: chosen.map((entry) => entry.id),
        role,
        encryptedDeksForRecipient: wrapped,
      });
      setSharedWith(recipient.email);
      onShareSuccess();
      resetTimer.current = setTimeout(() => {
        resetTimer.current = null;
        reset();
        onOpenChange(false);
      }, RESET_DELAY_MS);
    } catch (failure) {
      setError(shareFailure(failure));
    } finally {
      setSharing(false);
    }
  };

  const noUsers = text.length >= MIN_SEARCH && !searching && suggestions.length === 0 && !recipient;

  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent className="max-w-lg">
        <DialogHeader>
          <DialogTitle className="flex items-center gap-2">
            <Share2 className="h-5 w-5" aria-hidden />
            Share Profile Sections
          </DialogTitle>
          <DialogDescription>
            Share specific sections of your information profile with another user. They&apos;ll be able to view or suggest edits based on
            the role you assign.
          </DialogDescription>
        </DialogHeader>
        {sharedWith ? (
          <div className="flex flex-col items-center gap-2 py-6 text-center" role="status">
            <CheckCircle2 className="h-12 w-12 text-green-600" aria-hidden />
            <p className="text-lg font-semibold">Sections Shared Successfully!</p>
            <p className="text-sm text-muted-foreground">{sharedWith} can now access the selected sections</p>
          </div>
        ) : (
          <>
            <div className="flex flex-col gap-2">
              <Label htmlFor={ids.input}>Recipient Email</Label>
              <div className="relative">
                <Input
                  id={ids.input}
                  type="email"
                  role="combobox"
                  aria-autocomplete="list"
                  aria-expanded={listOpen}
                  aria-controls={ids.list}
                  aria-activedescendant={listOpen && active >= 0 ? `${ids.list}-${active}` : undefined}
                  placeholder="Start typing to search users..."
                  autoComplete="off"
                  value={text}
                  disabled={sharing}
                  onChange={(event) => type(event.target.value)}
                  onKeyDown={onInputKey}
                  onFocus={() => {
                    if (closeTimer.current !== null) clearTimeout(closeTimer.current);
                    if (text.length >= MIN_SEARCH && suggestions.length > 0) setListOpen(true);
                  }}
                  onBlur={() => {
                    closeTimer.current = setTimeout(() => setListOpen(false), LIST_CLOSE_DELAY_MS);
                  }}
                />
                {searching && <Spinner className="absolute right-3 top-3" />}
                {listOpen && (
                  <ul
                    id={ids.list}
                    role="listbox"
                    aria-label="Users"
                    className="absolute z-10 mt-1 max-h-56 w-full overflow-y-auto rounded-md border bg-card shadow-md"
                  >
                    {suggestions.map((user, index) => (
                      <li
                        key={String(user.id)}
                        id={`${ids.list}-${index}`}
                        role="option"
                        aria-selected={index === active}
                        className={cn('flex cursor-pointer flex-col px-3 py-2 text-sm hover:bg-accent', index === active && 'bg-accent')}
                        onMouseDown={(event) => event.preventDefault()}
                        onClick={() => choose(user)}
                      >
                        <span className="font-medium">{user.name}</span>
                        <span className="text-xs text-muted-foreground">{user.email}</span>
                      </li>
                    ))}
                  </ul>
                )}
              </div>
              {recipient && (
                <p className="flex items-center gap-1 text-sm text-green-700">
                  <Check className="h-4 w-4" aria-hidden />
                  User selected: {recipient.email}
                </p>
              )}
              {noUsers && <p className="text-sm text-muted-foreground">No users found</p>}
            </div>
            <div className="flex flex-col gap-2">
              <Label htmlFor={ids.role}>Access Role</Label>
              <select
                id={ids.role}
                value={role}
                disabled={sharing}
                onChange={(event) => setRole(event.target.value as ShareRole)}
                className="flex h-10 w-full rounded-md border bg-card px-3 py-2 text-sm focus-visible:outline-none focus-visible:ring-2 focus-visible:ring-ring"
              >
                <option value="viewer">Viewer (Read-only)</option>
                <option value="suggester">Suggester (Can propose edits)</option>
              </select>
              <p className="text-xs text-muted-foreground">
                {role === 'viewer' ? 'Viewers can only view the shared sections.' : 'Suggesters can propose edits for you to review and approve.'}
              </p>
            </div>
            <fieldset className="flex flex-col gap-2" disabled={sharing} aria-labelledby={ids.sections}>
              <div className="flex items-center justify-between">
                <span id={ids.sections} className="text-sm font-medium">
                  Sections to Share
                </span>
                <Button variant="ghost" size="sm" onClick={toggleAll} disabled={entries.length === 0 || sharing}>
                  {allSelected ? 'Deselect All' : 'Select All'}
                </Button>
              </div>
              {entries.length === 0 ? (
                <div className="rounded-md border border-dashed p-4 text-center text-sm text-muted-foreground">
                  <p>No sections available to share.</p>
                  <p>Create profile sections first in the Information Profile tab.</p>
                </div>
              ) : (
                <div className="flex max-h-56 flex-col gap-2 overflow-y-auto rounded-md border p-3">
                  {entries.map((entry) => {
                    const id = String(entry.id);
                    const usable = hasKeys(entry);
                    return (
                      <label
                        key={id}
                        className={cn('flex items-center gap-2 text-sm', !usable && 'opacity-50')}
                        title={usable ? undefined : 'Encryption keys not available for this section'}
                      >
                        <input
                          type="checkbox"
                          checked={selected.has(id)}
                          disabled={!usable || sharing}
                          onChange={(event) => toggle(id, event.target.checked)}
                        />
                        {entry.label}
                        {!usable && <span className="text-xs text-muted-foreground">(No keys)</span>}
                      </label>
                    );
                  })}
                </div>
              )}
              <p className="text-xs text-muted-foreground">
                {chosenEntries.length} of {entries.length} sections selected
              </p>
            </fieldset>
            {error && (
              <p role="alert" className="rounded-md border border-destructive/40 bg-destructive/10 p-3 text-sm text-destructive">
                {error}
              </p>
            )}
          </>
        )}
        <DialogFooter>
          <Button variant="outline" onClick={() => onOpenChange(false)} disabled={sharing}>
            Cancel
          </Button>
          <Button onClick={() => void share()} disabled={sharing || !recipient || chosenEntries.length === 0 || sharedWith !== null}>
            {sharing ? <Spinner /> : <UserPlus className="h-4 w-4" aria-hidden />}
            {sharing ? 'Sharing...' : 'Share Sections'}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
