import { Activity as ActivityIcon, AlertTriangle, ArrowRight, CalendarDays, ChevronRight, Expand, HardDrive, Wallet } from 'lucide-react';
import { useDeferredValue, useEffect, useLayoutEffect, useMemo, useState, type ReactNode } from 'react';
import { Button } from '@/components/ui/button';
import { Card, CardContent, CardHeader, CardTitle } from '@/components/ui/card';
import { Spinner } from '@/components/ui/spinner';
import { useProfileData } from '@/features/profile-data';
import type { ApiUser } from '@/lib/api/client';
import type { NavigateHome } from '@/lib/homeNavigation';
import { cn } from '@/lib/utils';
import { takeDashboardLoad, type DashboardData } from '../api/loadDashboard';
import { overallCompletion } from '../model/completion';
import { expiryText, type CalendarEvent } from '../model/documents';
import { barWidth, dashboardAmount, percentText, personalFinances } from '../model/finances';
import { activityLabel, activityLink, formatTimeAgo } from '@/features/activity';
import { CalendarOverlay } from './CalendarOverlay';
import { EventCalendar } from './EventCalendar';

export interface DashboardViewProps {
  navigate: NavigateHome;
  user: ApiUser | null;
}

function Bar({ percent, className, label }: { percent: number; className?: string; label: string }) {
  return (
    <div className="h-1.5 w-full overflow-hidden rounded-full bg-muted" role="progressbar" aria-label={label} aria-valuenow={Math.round(percent)} aria-valuemin={0} aria-valuemax={100}>
      <div className={cn('h-full rounded-full bg-primary transition-[width]', className)} style={{ width: `${barWidth(percent)}%` }} />
    </div>
  );
}

function CompletionCard({ label, subtitle, percent }: { label: string; subtitle: string; percent: number | undefined }) {
  return (
    <Card aria-label={label} role="group">
      <CardContent className="flex flex-col gap-2 p-5">
        <div className="flex items-baseline justify-between gap-2">
          <div>
            <h2 className="font-semibold">{label}</h2>
            <p className="text-sm text-muted-foreground">{subtitle}</p>
          </div>
          <span className="text-2xl font-bold tabular-nums" data-testid="completion-percent">
            {percent === undefined ? <Spinner /> : `${percent}%`}
          </span>
        </div>
        <Bar percent={percent ?? 0} label={label} />
      </CardContent>
    </Card>
  );
}

function SideCard({ title, icon, action, children }: { title: string; icon: ReactNode; action?: ReactNode; children: ReactNode }) {
  return (
    <Card aria-label={title} role="region">
      <CardHeader className="flex-row items-center justify-between gap-2 space-y-0 p-5 pb-3">
        <CardTitle className="flex items-center gap-2 text-base">
          {icon}
          {title}
        </CardTitle>
        {action}
      </CardHeader>
      <CardContent className="p-5 pt-0">{children}</CardContent>
    </Card>
  );
}

/** A whole row that leads somewhere: a button, so it works with the keyboard. */
function RowButton({ onClick, children, className }: { onClick(): void; children: ReactNode; className?: string }) {
  return (
    <button
      type="button"
      onClick={onClick}
      className={cn(
        'group flex w-full items-center gap-3 rounded-md px-2 py-2 text-left text-sm hover:bg-accent focus-visible:outline-none focus-visible:ring-2 focus-visible:ring-ring',
        className,
      )}
    >
      {children}
    </button>
  );
}

const loading = (
  <div className="flex justify-center py-4" role="status" aria-label="Loading">
    <Spinner className="h-5 w-5" />
  </div>
);

const NO_EVENTS: readonly CalendarEvent[] = [];

/** The view dashboard: how far the person has come, the documents' dates, activity, storage and finances. */
export function DashboardView({ navigate }: DashboardViewProps) {
  const [data, setData] = useState<Partial<DashboardData>>({});
  const [calendarOpen, setCalendarOpen] = useState(false);
  const { assets, liabilities, publishStored, loadManualItems } = useProfileData();

  // The reads begin before the view has appeared (as the home page is being
  // entered, else while the view is being made): right after the sign-in
  // the home page takes a while to render, and the reads go on meanwhile.
  // What they report is kept until the view has appeared (and shown before
  // it is first painted), and dropped once it has gone.
  const [load] = useState(() => takeDashboardLoad());
  useLayoutEffect(
    () =>
      load.subscribe((part) => {
        setData((current) => ({ ...current, ...part }));
      }),
    [load],
  );

  // The view's own reads on this computer are done once the documents (the
  // last of them) have been listed; the figures that come with them are
  // drawn first, and what follows is not allowed to hold them up.
  const documentsListed = data.storage !== undefined;

  // The calendar, most of the view's elements, is drawn right after them,
  // once, with its dots.
  const calendarShown = useDeferredValue(documentsListed, false);

  // The statement's figures come from the stored profile, whether or not
  // the editor's forms have published this page load, and from the manual
  // items. Both are worked out after the reads (every list of the profile
  // is read, and the native side answers one call at a time).
  const storedProfile = useDeferredValue(documentsListed ? data.profile : undefined);
  useEffect(() => {
    if (storedProfile) publishStored(storedProfile);
  }, [storedProfile, publishStored]);
  useEffect(() => {
    if (documentsListed) loadManualItems();
  }, [documentsListed, loadManualItems]);

  const finances = useMemo(() => personalFinances(assets, liabilities), [assets, liabilities]);
  const { checklist, profilePercent, storage, events, expiring, activities } = data;
  const overall = checklist && profilePercent !== undefined ? overallCompletion(profilePercent, checklist) : undefined;
  const items = [...finances.assets, ...finances.liabilities];
  const toStatement = () => navigate('statement-of-assets');

  return (
    <section aria-label="Dashboard" className="flex flex-col gap-6 p-6">
      <h1 className="sr-only">Dashboard</h1>
      <div className="grid gap-4 md:grid-cols-3">
        <CompletionCard label="Overall Completion" subtitle="Information Profile & Checklist" percent={overall} />
        <CompletionCard label="Information Profile" subtitle="All tabs" percent={profilePercent} />
        <CompletionCard
          label="Checklist"
          subtitle={checklist ? `${checklist.done} of ${checklist.total} tasks` : 'Loading tasks'}
          percent={checklist?.percent}
        />
      </div>

      <div className="grid items-start gap-4 lg:grid-cols-3">
        <SideCard
          title="Calendar"
          icon={<CalendarDays className="h-4 w-4" aria-hidden />}
          action={
            <Button variant="outline" size="sm" onClick={() => setCalendarOpen(true)}>
              <Expand className="h-4 w-4" aria-hidden />
              Expand
            </Button>
          }
        >
          {calendarShown && <EventCalendar events={events ?? NO_EVENTS} />}
        </SideCard>

        <div className="flex flex-col gap-4">
          {expiring && expiring.length > 0 && (
            <SideCard title="Documents Expiring Soon" icon={<AlertTriangle className="h-4 w-4 text-amber-500" aria-hidden />}>
              <ul className="flex flex-col">
                {expiring.map((document) => (
                  <li key={document.id}>
                    <RowButton onClick={() => navigate('documents')}>
                      <span className="min-w-0 flex-1 truncate" title={document.name}>
                        {document.name}
                      </span>
                      <span className={cn('shrink-0 font-medium', document.daysLeft <= 1 ? 'text-red-700' : 'text-amber-700')}>
                        {expiryText(document.daysLeft)}
                      </span>
                    </RowButton>
                  </li>
                ))}
              </ul>
            </SideCard>
          )}
          <SideCard title="Recent Activity" icon={<ActivityIcon className="h-4 w-4" aria-hidden />}>
            {activities === undefined ? (
              loading
            ) : activities.length === 0 ? (
              <div className="flex flex-col items-center gap-2 py-4 text-sm text-muted-foreground">
                <ActivityIcon className="h-6 w-6" aria-hidden />
                No activity yet
              </div>
            ) : (
              <ul className="flex flex-col">
                {activities.map((activity) => {
                  const target = activityLink(activity.eventType);
                  const body = (
                    <>
                      <ActivityIcon className="h-4 w-4 shrink-0 text-muted-foreground" aria-hidden />
                      <span className="min-w-0 flex-1 truncate">{activityLabel(activity.eventType, 'dashboard')}</span>
                      <span className="shrink-0 text-xs text-muted-foreground">{formatTimeAgo(activity.createdAt)}</span>
                    </>
                  );
                  return (
                    <li key={activity.id}>
                      {target ? (
                        <RowButton onClick={() => navigate(target)}>
                          {body}
                          <ChevronRight className="h-4 w-4 shrink-0 opacity-0 group-hover:opacity-100 group-focus-visible:opacity-100" aria-hidden />
                        </RowButton>
                      ) : (
                        <div className="flex items-center gap-3 px-2 py-2 text-sm">{body}</div>
                      )}
                    </li>
                  );
                })}
              </ul>
            )}
          </SideCard>
        </div>

        <div className="flex flex-col gap-4">
          <SideCard title="Storage & Backup" icon={<HardDrive className="h-4 w-4" aria-hidden />}>
            {storage === undefined ? (
              loading
            ) : (
              <div className="flex flex-col gap-2 text-sm">
                <div className="flex items-baseline justify-between gap-2">
                  <span className="font-medium">Storage Usage</span>
                  <span className="text-muted-foreground">{`${storage.documents} documents`}</span>
                </div>
                <div className="flex items-baseline justify-between gap-2">
                  <span className="tabular-nums">{storage.shareText}</span>
                  <span className="text-muted-foreground tabular-nums">{storage.sizeText}</span>
                </div>
                <Bar percent={storage.barPercent} label="Storage Usage" className={storage.full ? 'bg-red-500' : undefined} />
              </div>
            )}
          </SideCard>

          <SideCard
            title="Assets & Liabilities"
            icon={<Wallet className="h-4 w-4" aria-hidden />}
            action={
              <Button variant="ghost" size="icon" aria-label="Open the statement of assets and liabilities" onClick={toStatement}>
                <ArrowRight className="h-4 w-4" />
              </Button>
            }
          >
            <div className="flex flex-col gap-3 text-sm">
              <div className="grid grid-cols-3 gap-2">
                <Tile label="Assets" value={dashboardAmount(finances.totalAssets)} />
                <Tile label="Liabilities" value={dashboardAmount(finances.totalLiabilities)} />
                <Tile
                  label="Net Worth"
                  value={dashboardAmount(finances.netWorth)}
                  className={finances.netWorth >= 0 ? 'text-green-700' : 'text-red-700'}
                />
              </div>
              {finances.equityRatio !== null && (
                <div className="flex flex-col gap-1">
                  <div className="flex justify-between">
                    <span className="text-muted-foreground">Equity Ratio</span>
                    <span className="font-medium tabular-nums" data-testid="equity-ratio">
                      {percentText(finances.equityRatio)}
                    </span>
                  </div>
                  <Bar percent={finances.equityRatio} label="Equity Ratio" />
                </div>
              )}
              {items.length === 0 ? (
                <div className="flex flex-col items-center gap-2 py-2 text-muted-foreground">
                  No assets or liabilities added yet
                  <Button size="sm" onClick={toStatement}>
                    Get Started
                  </Button>
                </div>
              ) : (
                <>
                  <ul className="flex max-h-64 flex-col overflow-y-auto" aria-label="Assets and liabilities">
                    {items.map((item) => (
                      <li key={`${item.source}:${item.id}`}>
                        <RowButton onClick={toStatement}>
                          <span className="min-w-0 flex-1">
                            <span className="block truncate font-medium">{item.name}</span>
                            <span className="block truncate text-xs text-muted-foreground">{item.category}</span>
                          </span>
                          <span className="shrink-0 tabular-nums">{dashboardAmount(item.value)}</span>
                        </RowButton>
                      </li>
                    ))}
                  </ul>
                  <Button variant="outline" size="sm" onClick={toStatement}>
                    {`View All (${items.length} items)`}
                  </Button>
                </>
              )}
            </div>
          </SideCard>
        </div>
      </div>

      <CalendarOverlay open={calendarOpen} onClose={() => setCalendarOpen(false)} events={events ?? NO_EVENTS} />
    </section>
  );
}

function Tile({ label, value, className }: { label: string; value: string; className?: string }) {
  return (
    <div className="flex flex-col gap-0.5 rounded-lg bg-muted/50 p-2" role="group" aria-label={label}>
      <span className="text-xs text-muted-foreground">{label}</span>
      <span className={cn('truncate font-semibold tabular-nums', className)} title={value}>
        {value}
      </span>
    </div>
  );
}
