import { RefreshCw, Users } from 'lucide-react';
import { useState } from 'react';
import { Button } from '@/components/ui/button';
import { Card } from '@/components/ui/card';
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from '@/components/ui/dialog';
import { getErrorMessage } from '@/lib/api/errors';
import { requestKeys, useRequest } from '@/lib/request';
import { cn } from '@/lib/utils';
import { sharesApi, type SharedSection } from '../api/shares';
import { RoleBadge } from './RoleBadge';

async function loadShared(): Promise<SharedSection[]> {
  return (await sharesApi.getSharedSections())?.sections ?? [];
}

/** The page "/shared": a plain list of the sections other users have shared with this user. */
export function SharedWithMePage() {
  const { data, error, loading, reload } = useRequest([...requestKeys.sections, 'shared-page'], loadShared);
  const [open, setOpen] = useState<SharedSection | null>(null);
  const sections = data ?? [];

  return (
    <main className="min-h-full bg-background">
      <section aria-label="Shared With Me" className="mx-auto flex max-w-5xl flex-col gap-6 p-6">
        <header className="flex items-start justify-between gap-4">
          <div className="flex flex-col gap-1">
            <h1 className="flex items-center gap-2 text-2xl font-semibold">
              <Users className="h-6 w-6" aria-hidden />
              Shared With Me
            </h1>
            <p className="text-sm text-muted-foreground">Sections that others have shared with you</p>
          </div>
          <Button variant="outline" onClick={reload} disabled={loading}>
            <RefreshCw className={cn('h-4 w-4', loading && 'animate-spin')} aria-hidden />
            Refresh
          </Button>
        </header>
        {error !== undefined && !loading ? (
          <div className="flex flex-col items-start gap-3">
            <p role="alert" className="text-destructive">
              Failed to load shared sections: {getErrorMessage(error)}
            </p>
            <Button onClick={reload}>Try Again</Button>
          </div>
        ) : loading && data === undefined ? (
          <div className="grid gap-4 md:grid-cols-2 lg:grid-cols-3" aria-busy="true" aria-label="Loading shared sections">
            {[0, 1, 2].map((placeholder) => (
              <div key={placeholder} className="h-40 animate-pulse rounded-xl bg-muted" />
            ))}
          </div>
        ) : sections.length === 0 ? (
          <div className="flex flex-col items-center gap-2 rounded-xl border border-dashed p-10 text-center">
            <p className="font-medium">No Shared Sections</p>
            <p className="text-sm text-muted-foreground">When others share profile sections with you, they&apos;ll appear here.</p>
          </div>
        ) : (
          <div className="grid gap-4 md:grid-cols-2 lg:grid-cols-3">
            {sections.map((section) => (
              <Card key={String(section.sectionId)} className="flex flex-col gap-2 p-4">
                <h2 className="font-semibold">{section.sectionName}</h2>
                <p className="text-sm text-muted-foreground">From: {section.ownerEmail}</p>
                <RoleBadge role={section.role} className="self-start" />
                <p className="text-xs text-muted-foreground">Version: {section.version}</p>
                <Button variant="outline" size="sm" className="mt-auto self-start" onClick={() => setOpen(section)}>
                  {section.role === 'viewer' ? 'View Section' : 'View & Suggest'}
                </Button>
              </Card>
            ))}
          </div>
        )}
      </section>
      <Dialog open={open !== null} onOpenChange={(next) => !next && setOpen(null)}>
        {open && (
          <DialogContent>
            <DialogHeader>
              <DialogTitle>{open.sectionName}</DialogTitle>
              <DialogDescription className="flex items-center gap-2">
                Shared by {open.ownerEmail} · <RoleBadge role={open.role} />
              </DialogDescription>
            </DialogHeader>
            <p className="text-sm">Section viewer will decrypt and display the content here.</p>
            <dl className="grid grid-cols-[auto_1fr] gap-x-3 gap-y-1 text-sm">
              <dt className="text-muted-foreground">Section ID:</dt>
              <dd>{open.sectionId}</dd>
              <dt className="text-muted-foreground">Version:</dt>
              <dd>{open.version}</dd>
              <dt className="text-muted-foreground">Role:</dt>
              <dd>{open.role}</dd>
            </dl>
            <DialogFooter>
              <Button onClick={() => setOpen(null)}>Close</Button>
            </DialogFooter>
          </DialogContent>
        )}
      </Dialog>
    </main>
  );
}
