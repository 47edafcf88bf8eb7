import { ChevronRight } from 'lucide-react';
import { useEffect, useState } from 'react';
import type { NavigateHome } from '@/lib/homeNavigation';
import { loadActivities } from '../api/activity';
import { activityLabel, activityLink, formatTimeAgo, metadataLines, type Activity } from '../model/activity';

const EMPTY_HINTS = [
  '• Sign in or out',
  '• Update your information profile',
  '• Share sections with others',
  '• Upload or modify documents',
  '• Change your password',
];

function Header() {
  return (
    <header className="flex flex-col gap-1">
      <h1 className="text-2xl font-semibold">Activity History</h1>
      <p className="text-sm text-muted-foreground">Recent activity on your account</p>
    </header>
  );
}

function ActivityBody({ activity }: { activity: Activity }) {
  const lines = metadataLines(activity.metadata);
  return (
    <>
      <span className="flex min-w-0 flex-1 flex-col gap-1">
        <span className="font-medium">{activityLabel(activity.eventType, 'history')}</span>
        {lines.map((line) => (
          <span key={line.label} className="text-sm text-muted-foreground">
            {line.label} {line.value}
          </span>
        ))}
        {activity.ipAddress ? <span className="font-mono text-xs text-muted-foreground">{activity.ipAddress}</span> : null}
      </span>
      <span className="shrink-0 text-sm text-muted-foreground">{formatTimeAgo(activity.createdAt)}</span>
    </>
  );
}

/** What the cloud service recorded about the account, read once when the view opens. */
export function ActivityHistoryView({ navigate }: { navigate?: NavigateHome }) {
  const [activities, setActivities] = useState<Activity[] | null>(null);

  useEffect(() => {
    let live = true;
    void loadActivities().then((list) => {
      if (live) setActivities(list);
    });
    return () => {
      live = false;
    };
  }, []);

  if (activities === null) {
    return (
      <section aria-label="Activity History" className="flex flex-col gap-6 p-6">
        <h1 className="text-2xl font-semibold">Activity History</h1>
        <p role="status">Loading...</p>
      </section>
    );
  }

  return (
    <section aria-label="Activity History" className="flex flex-col gap-6 p-6">
      <Header />
      <div className="rounded-xl border">
        {activities.length === 0 ? (
          <div className="flex flex-col gap-2 p-6">
            <p className="font-medium">No recent activity</p>
            <p className="text-sm text-muted-foreground">Activity will appear here when you:</p>
            <ul className="text-sm text-muted-foreground">
              {EMPTY_HINTS.map((hint) => (
                <li key={hint}>{hint}</li>
              ))}
            </ul>
          </div>
        ) : (
          <ul className="divide-y" aria-label="Activities">
            {activities.map((activity, index) => {
              const link = activityLink(activity.eventType);
              return (
                <li key={`${activity.id}-${index}`}>
                  {link ? (
                    <button
                      type="button"
                      className="group flex w-full items-start gap-3 p-4 text-left hover:bg-accent/50 focus-visible:bg-accent/50"
                      onClick={() => navigate?.(link)}
                    >
                      <ActivityBody activity={activity} />
                      <ChevronRight
                        className="h-4 w-4 shrink-0 self-center opacity-0 group-hover:opacity-100 group-focus-visible:opacity-100"
                        aria-hidden
                      />
                    </button>
                  ) : (
                    <div className="flex items-start gap-3 p-4">
                      <ActivityBody activity={activity} />
                    </div>
                  )}
                </li>
              );
            })}
          </ul>
        )}
      </div>
    </section>
  );
}
