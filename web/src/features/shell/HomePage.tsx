import { SyncStatusProvider } from '@/features/sync-status/SyncStatusProvider';
import { HomeShell } from './HomeShell';

/** The page "/home". */
export default function HomePage() {
  return (
    <SyncStatusProvider>
      <HomeShell />
    </SyncStatusProvider>
  );
}
