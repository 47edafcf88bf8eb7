import { Command } from 'cmdk';
import { ChevronsUpDown, Mail, UserPlus, X } from 'lucide-react';
import { useId, useRef, useState } from 'react';
import { toast } from 'sonner';
import { Button } from '@/components/ui/button';
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from '@/components/ui/dialog';
import { Label } from '@/components/ui/input';
import { Popover, PopoverContent, PopoverTrigger } from '@/components/ui/popover';
import type { Identifier } from '@/lib/api/api';
import { errorText } from '@/lib/errors';
import { familyApi } from '../api/family';

export const MIN_USER_SEARCH = 3;

export interface FoundUser {
  id: Identifier;
  name: string;
  email: string;
}

export interface InviteMemberDialogProps {
  open: boolean;
  onOpenChange(open: boolean): void;
}

/** Finds a user of the service and invites them into the family group. */
export function InviteMemberDialog({ open, onOpenChange }: InviteMemberDialogProps) {
  const [listOpen, setListOpen] = useState(false);
  const [text, setText] = useState('');
  const [results, setResults] = useState<FoundUser[]>([]);
  const [searching, setSearching] = useState(false);
  const [chosen, setChosen] = useState<FoundUser | null>(null);
  const [sending, setSending] = useState(false);
  const search = useRef(0);
  const labelId = useId();

  const clear = () => {
    search.current += 1;
    setChosen(null);
    setText('');
    setResults([]);
    setSearching(false);
    setListOpen(false);
  };

  const close = () => {
    if (sending) return;
    clear();
    onOpenChange(false);
  };

  const type = (value: string) => {
    setText(value);
    const seq = ++search.current;
    if (value.length < MIN_USER_SEARCH) {
      setResults([]);
      setSearching(false);
      return;
    }
    setSearching(true);
    familyApi.searchUsers(value).then(
      (answer) => {
        // Answers may come out of order: only the latest text's counts.
        if (seq !== search.current) return;
        setResults(Array.isArray(answer.users) ? answer.users : []);
        setSearching(false);
      },
      (error: unknown) => {
        if (seq !== search.current) return;
        console.error('The user search failed:', errorText(error));
        setResults([]);
        setSearching(false);
      },
    );
  };

  const choose = (user: FoundUser) => {
    setChosen(user);
    setListOpen(false);
    search.current += 1;
    setText('');
    setResults([]);
    setSearching(false);
  };

  const send = async () => {
    if (!chosen) {
      toast.error('Please select a user to invite');
      return;
    }
    setSending(true);
    try {
      await familyApi.inviteFamilyMember(chosen.email);
      toast.success(`Invitation sent to ${chosen.name}`);
      clear();
      onOpenChange(false);
    } catch (error) {
      toast.error(errorText(error) || 'Failed to send invitation');
    } finally {
      setSending(false);
    }
  };

  let listText: string | null = null;
  if (text.length < MIN_USER_SEARCH) listText = 'Type at least 3 characters to search';
  else if (searching) listText = 'Searching...';
  else if (results.length === 0) listText = 'No users found.';

  return (
    <Dialog
      open={open}
      onOpenChange={(next) => {
        if (!next) close();
      }}
    >
      <DialogContent className="max-w-md">
        <DialogHeader>
          <DialogTitle className="flex items-center gap-2">
            <UserPlus className="h-5 w-5" aria-hidden />
            Invite Family Member
          </DialogTitle>
          <DialogDescription>Search for a Quillory user to invite them to join your family group.</DialogDescription>
        </DialogHeader>
        <div className="grid gap-2">
          <Label id={labelId}>Search Users</Label>
          <Popover open={listOpen} onOpenChange={setListOpen}>
            <PopoverTrigger asChild>
              <Button variant="outline" role="combobox" aria-expanded={listOpen} aria-labelledby={labelId} className="justify-between font-normal">
                <span className={chosen ? '' : 'text-muted-foreground'}>{chosen ? chosen.name : 'Search users by email...'}</span>
                <ChevronsUpDown className="h-4 w-4 opacity-50" aria-hidden />
              </Button>
            </PopoverTrigger>
            <PopoverContent align="start" aria-labelledby={labelId} className="w-[var(--radix-popover-trigger-width)] p-0">
              <Command shouldFilter={false} label="Search users">
                <Command.Input
                  value={text}
                  onValueChange={type}
                  placeholder="Type at least 3 characters..."
                  className="h-10 w-full border-b bg-transparent px-3 text-sm outline-none placeholder:text-muted-foreground"
                />
                {/* The hint stands beside the list box: a list box holds options only. */}
                {listText !== null && (
                  <p className="px-2 py-6 text-center text-sm text-muted-foreground" role="status">
                    {listText}
                  </p>
                )}
                <Command.List className="max-h-64 overflow-y-auto p-1">
                  {listText === null &&
                    results.map((user) => (
                      <Command.Item
                        key={String(user.id)}
                        value={`${user.id}`}
                        onSelect={() => choose(user)}
                        className="flex cursor-pointer flex-col items-start rounded-md px-2 py-1.5 text-sm data-[selected=true]:bg-accent"
                      >
                        <span className="font-medium">{user.name}</span>
                        <span className="text-xs text-muted-foreground">{user.email}</span>
                      </Command.Item>
                    ))}
                </Command.List>
              </Command>
            </PopoverContent>
          </Popover>
        </div>
        {chosen && (
          <div className="flex items-center justify-between gap-2 rounded-lg border bg-muted/50 p-3" data-testid="chosen-user">
            <div className="min-w-0">
              <p className="truncate text-sm font-medium">{chosen.name}</p>
              <p className="truncate text-xs text-muted-foreground">{chosen.email}</p>
            </div>
            <Button variant="ghost" size="icon" aria-label="Clear the chosen user" onClick={() => setChosen(null)}>
              <X className="h-4 w-4" />
            </Button>
          </div>
        )}
        <p className="flex items-center gap-2 text-sm text-muted-foreground">
          <Mail className="h-4 w-4 shrink-0" aria-hidden />
          An invitation email will be sent with a secure link to accept
        </p>
        <DialogFooter>
          <Button variant="outline" disabled={sending} onClick={close}>
            Cancel
          </Button>
          <Button disabled={!chosen || sending} onClick={() => void send()}>
            {sending ? 'Sending...' : 'Send Invitation'}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
