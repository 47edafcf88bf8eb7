import { ChevronDown, ChevronRight, Info, RefreshCw, Share2, Users } from 'lucide-react';
import { useEffect, useMemo, useState, type ReactNode } from 'react';
import { Badge } from '@/components/ui/badge';
import { Button } from '@/components/ui/button';
import { Card } from '@/components/ui/card';
import { accountOf, getSectionDeks, syncEntireProfile } from '@/features/cloud-copy';
import type { ApiUser } from '@/lib/api/client';
import { getErrorMessage } from '@/lib/api/errors';
import { requestKeys, useRequest } from '@/lib/request';
import { cn } from '@/lib/utils';
import { sharesApi, type SharedSection } from '../api/shares';
import { loadSharingData } from '../api/sharing';
import { flattenOutgoing, groupByOwner, groupByRecipient, sectionCount, shareableEntries, type OutgoingShare } from '../model/sharing';
import { RoleBadge } from './RoleBadge';
import { ShareSectionsDialog } from './ShareSectionsDialog';
import { SharedSectionViewer } from './SharedSectionViewer';

export const SYNC_SUCCESS = '✅ Profile synced successfully! Your information is now available to share.';
const SYNC_MESSAGE_MS = 10_000;

function SyncButton({ syncing, onSync, label }: { syncing: boolean; onSync(): void; label: string }) {
  return (
    <Button variant="outline" onClick={onSync} disabled={syncing}>
      <RefreshCw className={cn('h-4 w-4', syncing && 'animate-spin')} aria-hidden />
      {syncing ? 'Syncing...' : label}
    </Button>
  );
}

/** A titled list of the view, "Loading..." while the lists load. */
function ListSection({ title, busy, children }: { title: string; busy: boolean; children: ReactNode }) {
  return (
    <section aria-label={title} className="flex flex-col gap-3">
      <h2 className="text-lg font-semibold">{title}</h2>
      {busy ? <p className="text-sm text-muted-foreground">Loading...</p> : children}
    </section>
  );
}

function ShareRow({ share, onRevoke }: { share: OutgoingShare; onRevoke(): void }) {
  return (
    <li className="flex flex-wrap items-center gap-2 border-t py-2 text-sm first:border-t-0">
      <span className="font-medium">{share.sectionName}</span>
      <RoleBadge role={share.role} />
      {share.revoked ? (
        <Badge muted={false} className="border-destructive bg-destructive/10 text-destructive">Revoked</Badge>
      ) : (
        <Button variant="ghost" size="sm" className="ml-auto text-destructive" onClick={onRevoke}>
          Revoke
        </Button>
      )}
    </li>
  );
}

export interface SharingViewProps {
  /** The signed-in user, under whose account a sync is recorded. */
  user?: ApiUser | null;
}

/** The view sharing-access: the person's shares of profile sections, and the sections others shared with them. */
export function SharingView({ user }: SharingViewProps = {}) {
  const { data, error, loading, reload } = useRequest([...requestKeys.sections, 'sharing-view'], loadSharingData);
  const [actionError, setActionError] = useState<string | null>(null);
  const [revoking, setRevoking] = useState(false);
  const [syncing, setSyncing] = useState(false);
  const [syncMessage, setSyncMessage] = useState<string | null>(null);
  const [shareOpen, setShareOpen] = useState(false);
  const [expanded, setExpanded] = useState<ReadonlySet<string>>(new Set());
  const [viewing, setViewing] = useState<SharedSection | null>(null);

  useEffect(() => {
    if (syncMessage === null) return;
    const timer = setTimeout(() => setSyncMessage(null), SYNC_MESSAGE_MS);
    return () => clearTimeout(timer);
  }, [syncMessage]);

  const mine = useMemo(() => data?.mine ?? [], [data]);
  const shared = data?.shared ?? [];
  const outgoing = useMemo(() => flattenOutgoing(data?.outgoing), [data]);
  // Read afresh with every answer: a sync writes new keys.
  const keys = useMemo(() => getSectionDeks(mine.map((section) => section.id)), [mine]);
  const entries = useMemo(() => shareableEntries(mine, keys), [mine, keys]);
  const missingKeys = mine.some((section) => !keys.has(String(section.id)));
  const busy = loading || revoking;
  const failure = actionError ?? (error === undefined ? null : getErrorMessage(error));

  const retry = () => {
    setActionError(null);
    reload();
  };

  const sync = async () => {
    setSyncing(true);
    setSyncMessage(null);
    try {
      const result = await syncEntireProfile({ account: accountOf(user) });
      if (result.success) {
        setSyncMessage(SYNC_SUCCESS);
        reload();
      } else {
        setSyncMessage(`❌ Sync failed: ${result.error || 'Unknown error'}`);
      }
    } catch (failed) {
      setSyncMessage(`❌ Sync error: ${getErrorMessage(failed)}`);
    } finally {
      setSyncing(false);
    }
  };

  const revoke = async (share: OutgoingShare) => {
    setRevoking(true);
    try {
      await sharesApi.revokeShare(share.shareId);
      reload();
    } catch (failed) {
      setActionError(getErrorMessage(failed));
    } finally {
      setRevoking(false);
    }
  };

  const toggleOwner = (owner: string) =>
    setExpanded((old) => {
      const next = new Set(old);
      if (next.has(owner)) next.delete(owner);
      else next.add(owner);
      return next;
    });

  if (failure !== null && !busy) {
    return (
      <section aria-label="Sharing & Access" className="flex flex-col items-start gap-4 p-6">
        <p role="alert" className="text-destructive">
          Failed to load sharing data: {failure}
        </p>
        <Button onClick={retry}>Try Again</Button>
      </section>
    );
  }

  return (
    <section aria-label="Sharing & Access" className="flex flex-col gap-6 p-6">
      <header className="flex items-start justify-between gap-4">
        <div className="flex flex-col gap-1">
          <h1 className="flex items-center gap-2 text-2xl font-semibold">
            <Users className="h-6 w-6" aria-hidden />
            Share Your Information Profile
          </h1>
          <p className="text-sm text-muted-foreground">
            Give trusted people access to view or suggest changes to specific sections of your Information Profile.
          </p>
        </div>
        <Button variant="outline" onClick={retry} disabled={busy}>
          <RefreshCw className={cn('h-4 w-4', busy && 'animate-spin')} aria-hidden />
          Refresh
        </Button>
      </header>

      <Card className="flex flex-col gap-4 p-5">
        <div className="flex flex-col gap-1">
          <h2 className="flex items-center gap-2 text-lg font-semibold">
            <Share2 className="h-5 w-5" aria-hidden />
            Share Sections
          </h2>
          <p className="text-sm text-muted-foreground">Share your profile sections with family members, advisors, or trusted contacts.</p>
        </div>
        {missingKeys && (
          <div className="rounded-md border border-yellow-400 bg-yellow-50 p-3 text-sm text-yellow-900">
            <p className="font-medium">Some sections are missing encryption keys locally.</p>
            <p>Click &quot;Re-sync Profile&quot; to re-encrypt those sections before sharing.</p>
          </div>
        )}
        {data !== undefined && mine.length === 0 && (
          <div className="flex flex-col items-start gap-2 rounded-md border border-blue-300 bg-blue-50 p-3 text-sm text-blue-900">
            <p className="flex items-center gap-2 font-medium">
              <Info className="h-4 w-4" aria-hidden />
              No sections available yet
            </p>
            <p>Click the button below to sync your Information Profile data to create shareable sections.</p>
            <SyncButton syncing={syncing} onSync={() => void sync()} label="Sync Profile to Sections" />
          </div>
        )}
        {syncMessage && (
          <p role="status" className={cn('text-sm', syncMessage.includes('successfully') ? 'text-green-700' : 'text-destructive')}>
            {syncMessage}
          </p>
        )}
        <div className="flex flex-wrap items-center gap-2">
          <Button onClick={() => setShareOpen(true)} disabled={mine.length === 0}>
            <Share2 className="h-4 w-4" aria-hidden />
            Share Profile Sections
          </Button>
          {mine.length > 0 && <SyncButton syncing={syncing} onSync={() => void sync()} label="Re-sync Profile" />}
          <span className="text-sm text-muted-foreground">{sectionCount(mine.length, ' available to share')}</span>
        </div>
      </Card>

      <ListSection title="People With Access" busy={busy}>
        {outgoing.length === 0 ? (
          <div className="flex flex-col items-center gap-2 rounded-xl border border-dashed p-6 text-center">
            <p className="font-medium">No Shares Yet</p>
            <p className="text-sm text-muted-foreground">You haven&apos;t shared any sections with anyone yet.</p>
            <Button variant="outline" onClick={() => setShareOpen(true)}>
              Share Your First Section
            </Button>
          </div>
        ) : (
          groupByRecipient(outgoing).map(({ key: email, items }) => (
            <Card key={email} className="flex flex-col gap-2 p-4" aria-label={email}>
              <div className="flex flex-col">
                <h3 className="font-medium">{email}</h3>
                <p className="text-xs text-muted-foreground">{sectionCount(items.length, ' shared')}</p>
              </div>
              <ul className="flex flex-col">
                {items.map((share) => (
                  <ShareRow key={String(share.shareId)} share={share} onRevoke={() => void revoke(share)} />
                ))}
              </ul>
            </Card>
          ))
        )}
      </ListSection>

      <ListSection title="Shared With Me" busy={busy}>
        {shared.length === 0 ? (
          <p className="text-sm text-muted-foreground">No sections have been shared with you yet.</p>
        ) : (
          groupByOwner(shared).map(({ key: owner, items }) => {
            const open = expanded.has(owner);
            const Chevron = open ? ChevronDown : ChevronRight;
            return (
              <Card key={owner} className="flex flex-col p-0">
                <button
                  type="button"
                  aria-expanded={open}
                  onClick={() => toggleOwner(owner)}
                  className="flex items-center gap-3 rounded-xl p-4 text-left hover:bg-accent focus-visible:outline-none focus-visible:ring-2 focus-visible:ring-ring"
                >
                  <Chevron className="h-4 w-4 shrink-0" aria-hidden />
                  <span className="flex flex-col">
                    <span className="font-medium">{owner}&apos;s Information Profile</span>
                    <span className="text-xs text-muted-foreground">{sectionCount(items.length, ' shared with you')}</span>
                  </span>
                </button>
                {open && (
                  <ul className="flex flex-col px-4 pb-3">
                    {items.map((section) => (
                      <li key={String(section.sectionId)} className="flex items-center gap-2 border-t py-2 text-sm">
                        <span className="font-medium">{section.sectionName}</span>
                        <RoleBadge role={section.role} />
                        <Button variant="outline" size="sm" className="ml-auto" onClick={() => setViewing(section)}>
                          View
                        </Button>
                      </li>
                    ))}
                  </ul>
                )}
              </Card>
            );
          })
        )}
      </ListSection>

      <ShareSectionsDialog open={shareOpen} onOpenChange={setShareOpen} onShareSuccess={reload} entries={entries} />
      {viewing && (
        <SharedSectionViewer
          section={viewing}
          open
          onOpenChange={(open) => {
            if (!open) setViewing(null);
          }}
          onSaved={reload}
        />
      )}
    </section>
  );
}
