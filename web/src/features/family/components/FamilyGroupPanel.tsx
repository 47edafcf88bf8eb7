import { Crown, RefreshCw, Trash2, UserPlus, Users } from 'lucide-react';
import { useEffect, useState } from 'react';
import { toast } from 'sonner';
import { Badge } from '@/components/ui/badge';
import { Button } from '@/components/ui/button';
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from '@/components/ui/card';
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from '@/components/ui/dialog';
import { Spinner } from '@/components/ui/spinner';
import { errorText } from '@/lib/errors';
import { requestKeys, useRequest } from '@/lib/request';
import { familyApi, type FamilyGroup, type FamilyMember } from '../api/family';
import { canRemove, isGroupFull, isOwner, meansNoGroup, memberName, statusLabel } from '../model/members';
import { InviteMemberDialog } from './InviteMemberDialog';

const STATUS_STYLES: Readonly<Record<string, string>> = {
  Active: 'border-green-200 bg-green-50 text-green-700',
  Pending: 'border-amber-200 bg-amber-50 text-amber-700',
  Rejected: 'border-red-200 bg-red-50 text-red-700',
  Expired: 'border-muted bg-muted text-muted-foreground',
};

type Loaded = { kind: 'group'; group: FamilyGroup } | { kind: 'none' };

/** The group as the service has it, or none; any other failure fails. */
async function loadGroup(): Promise<Loaded> {
  try {
    const answer = await familyApi.getFamilyGroup();
    return { kind: 'group', group: answer.familyGroup };
  } catch (error) {
    if (meansNoGroup(error)) return { kind: 'none' };
    throw error;
  }
}

function MemberRow({ member, onRemove }: { member: FamilyMember; onRemove(member: FamilyMember): void }) {
  const owner = isOwner(member);
  const status = statusLabel(member.status);
  const joined = member.joinedAt ? new Date(member.joinedAt) : null;
  return (
    <li className="flex items-center gap-3 rounded-lg border p-3" data-testid="family-member">
      {owner ? <Crown className="h-5 w-5 shrink-0 text-amber-500" aria-hidden /> : <Users className="h-5 w-5 shrink-0 text-muted-foreground" aria-hidden />}
      <div className="min-w-0 flex-1">
        <p className="flex flex-wrap items-center gap-2 font-medium">
          <span className="truncate">{memberName(member)}</span>
          {owner && <Badge muted={false} className="border-amber-200 bg-amber-50 text-amber-700">Owner</Badge>}
        </p>
        <p className="truncate text-sm text-muted-foreground">{member.email}</p>
        {joined && !Number.isNaN(joined.getTime()) && (
          <p className="text-xs text-muted-foreground">{`Joined ${joined.toLocaleDateString()}`}</p>
        )}
      </div>
      {status && <Badge muted={false} className={STATUS_STYLES[status]}>{status}</Badge>}
      {canRemove(member) && (
        <Button variant="ghost" size="icon" aria-label={`Remove ${member.email}`} onClick={() => onRemove(member)}>
          <Trash2 className="h-4 w-4 text-red-600" />
        </Button>
      )}
    </li>
  );
}

/**
 * The family group: read from the service each time the panel opens and
 * after every change; nothing of it is kept on this computer.
 */
export function FamilyGroupPanel() {
  const { data, error, loading, reload } = useRequest(requestKeys.familyGroup, loadGroup);
  const [creating, setCreating] = useState(false);
  const [inviting, setInviting] = useState(false);
  const [removing, setRemoving] = useState<FamilyMember | null>(null);
  const [removeBusy, setRemoveBusy] = useState(false);

  useEffect(() => {
    if (error !== undefined) toast.error('Failed to load family group');
  }, [error]);

  const create = async () => {
    setCreating(true);
    try {
      await familyApi.createFamilyGroup();
      toast.success('Family group created!');
    } catch (failure) {
      toast.error(errorText(failure) || 'Failed to create family group');
    } finally {
      setCreating(false);
    }
  };

  const remove = async () => {
    if (!removing) return;
    setRemoveBusy(true);
    try {
      await familyApi.removeFamilyMember(removing.id);
      toast.success(`Removed ${removing.email} from family group`);
      setRemoving(null);
    } catch (failure) {
      toast.error(errorText(failure) || 'Failed to remove member');
    } finally {
      setRemoveBusy(false);
    }
  };

  if (data === undefined && loading) {
    return (
      <div className="flex justify-center py-12" role="status" aria-label="Loading family group">
        <Spinner className="h-6 w-6" />
      </div>
    );
  }

  // A group that could not be read is not shown as no group: creating one
  // would be refused, and the person would not learn what went wrong.
  if (error !== undefined) {
    return (
      <Card>
        <CardHeader>
          <CardTitle>Family Group</CardTitle>
          <CardDescription>{`Failed to load family group: ${errorText(error)}. Check your connection and try again.`}</CardDescription>
        </CardHeader>
        <CardContent>
          <Button variant="outline" disabled={loading} onClick={reload}>
            <RefreshCw className="h-4 w-4" aria-hidden />
            Try Again
          </Button>
        </CardContent>
      </Card>
    );
  }

  if (!data || data.kind === 'none') {
    return (
      <Card>
        <CardHeader>
          <CardTitle>Family Group</CardTitle>
        </CardHeader>
        <CardContent className="flex flex-col items-start gap-4">
          <p className="text-sm text-muted-foreground">You are not part of a family group yet. Create one to start inviting family members.</p>
          <Button disabled={creating} onClick={() => void create()}>
            <Users className="h-4 w-4" aria-hidden />
            {creating ? 'Creating...' : 'Create Family Group'}
          </Button>
        </CardContent>
      </Card>
    );
  }

  const { group } = data;
  const members = Array.isArray(group.members) ? group.members : [];
  return (
    <Card>
      <CardHeader className="flex-row items-start justify-between gap-4">
        <div className="flex flex-col gap-1.5">
          <CardTitle>Family Group</CardTitle>
          <CardDescription>{`Manage your family members (${group.memberCount}/${group.maxMembers} members)`}</CardDescription>
        </div>
        <Button disabled={isGroupFull(group.memberCount, group.maxMembers)} onClick={() => setInviting(true)}>
          <UserPlus className="h-4 w-4" aria-hidden />
          Invite Member
        </Button>
      </CardHeader>
      <CardContent>
        <ul className="flex h-[400px] flex-col gap-2 overflow-y-auto" aria-label="Family members">
          {members.map((member) => (
            <MemberRow key={String(member.id)} member={member} onRemove={setRemoving} />
          ))}
        </ul>
      </CardContent>
      <InviteMemberDialog open={inviting} onOpenChange={setInviting} />
      <Dialog
        open={removing !== null}
        onOpenChange={(open) => {
          if (!open && !removeBusy) setRemoving(null);
        }}
      >
        <DialogContent className="max-w-md">
          <DialogHeader>
            <DialogTitle>Remove Family Member</DialogTitle>
            <DialogDescription>
              {`Are you sure you want to remove ${removing?.email ?? ''} from the family group? They will lose access to all shared documents.`}
            </DialogDescription>
          </DialogHeader>
          <DialogFooter>
            <Button variant="outline" disabled={removeBusy} onClick={() => setRemoving(null)}>
              Cancel
            </Button>
            <Button variant="destructive" disabled={removeBusy} onClick={() => void remove()}>
              {removeBusy ? 'Removing...' : 'Remove Member'}
            </Button>
          </DialogFooter>
        </DialogContent>
      </Dialog>
    </Card>
  );
}
