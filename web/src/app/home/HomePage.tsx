import { NotificationCenter, notificationsApi } from '@/features/notifications';
import { SyncStatusProvider } from '@/features/sync-status';
import { HomeShell } from './HomeShell';

// The page's one notification store: created, and polling, from the moment
// the home page's module loads until the page goes away.
const notificationCenter = new NotificationCenter(notificationsApi);
notificationCenter.startPolling();

/** The page "/home". */
export default function HomePage() {
  return (
    <SyncStatusProvider>
      <HomeShell notifications={notificationCenter} />
    </SyncStatusProvider>
  );
}
