import { useEffect } from 'react';
import { NotificationCenter, notificationsApi } from '@/features/notifications';
import { SyncStatusProvider } from '@/features/sync-status';
import { HomeShell } from './HomeShell';
import { afterFirstReads } from './firstReads';

export { preloadHomeView } from './views';

// The page's one notification store: polling from the moment the home page
// is first shown (and its first view's reads are done) until the page goes
// away. (Its module may be loaded ahead of that, while the sign-in page is
// shown, and asks nothing then.)
const notificationCenter = new NotificationCenter(notificationsApi);

/** The page "/home". */
export default function HomePage() {
  useEffect(() => void afterFirstReads().then(() => notificationCenter.startPolling()), []);
  return (
    <SyncStatusProvider>
      <HomeShell notifications={notificationCenter} />
    </SyncStatusProvider>
  );
}
