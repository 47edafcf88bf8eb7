import { Cloud, HardDrive, WifiOff } from 'lucide-react';
import { useCallback, useEffect, useRef, useState } from 'react';
import { useNavigate } from 'react-router';
import { QuilloryMark } from '@/components/QuilloryMark';
import { ActivityHistoryView } from '@/features/activity/ActivityHistoryView';
import { useAuth } from '@/features/auth/AuthProvider';
import { ChecklistView } from '@/features/checklist/ChecklistView';
import { DashboardView } from '@/features/dashboard/DashboardView';
import { DocumentsView } from '@/features/documents/DocumentsView';
import { notificationCenter } from '@/features/notifications/store';
import { ProfileEditor, type EditorStatus } from '@/features/profile/ProfileEditor';
import { SettingsView } from '@/features/settings/SettingsView';
import { SharingView } from '@/features/sharing/SharingView';
import { StatementView } from '@/features/statement/StatementView';
import { useSyncStatus } from '@/features/sync-status/SyncStatusProvider';
import { secureStore } from '@/lib/api/api';
import { REFRESH_TOKEN_KEY } from '@/lib/api/client';
import { isAppWindow, isShellScheme } from '@/lib/native/shell';
import { AppSidebar } from './AppSidebar';
import { useOnline } from './useOnline';
import { DEFAULT_VIEW } from './views';

function HeaderStatus() {
  const online = useOnline();
  const { displaySaving, isSyncingCloud, hasEverSynced } = useSyncStatus();
  if (!online) {
    return (
      <span className="flex items-center gap-2 text-sm text-muted-foreground">
        <WifiOff className="h-4 w-4" />
        Offline
      </span>
    );
  }
  const label = displaySaving ? 'Saving' : isSyncingCloud ? 'Syncing' : null;
  const cloud = isSyncingCloud || (!displaySaving && hasEverSynced);
  return (
    <span className="flex items-center gap-2 text-sm text-muted-foreground" data-testid="sync-status">
      {label && <span className="ql-shimmer">{label}</span>}
      {cloud ? <Cloud className="h-4 w-4" aria-label="Cloud" /> : <HardDrive className="h-4 w-4" aria-label="This computer" />}
    </span>
  );
}

/** The home page's frame: header, sidebar and the chosen view. */
export function HomeShell() {
  const { user, loading, refreshUser, logout } = useAuth();
  const navigate = useNavigate();
  const { setSavingLocal, setSyncingCloud, setLastCloudSync } = useSyncStatus();
  const [view, setView] = useState<string>(DEFAULT_VIEW);
  const triedRefresh = useRef(false);

  // The sign-in guard: without a user, try the stored refresh token once (in
  // the app window), else go back to the sign-in page.
  useEffect(() => {
    if (loading || user) return;
    let live = true;
    (async () => {
      if ((isAppWindow() || isShellScheme()) && !triedRefresh.current) {
        const refreshToken = await secureStore.get(REFRESH_TOKEN_KEY);
        if (!live) return;
        if (refreshToken) {
          triedRefresh.current = true;
          await refreshUser();
          return;
        }
      }
      if (!triedRefresh.current) navigate('/', { replace: true });
    })();
    return () => {
      live = false;
    };
  }, [loading, user, refreshUser, navigate]);

  const onEditorStatus = useCallback(
    (status: EditorStatus) => {
      setSavingLocal(status.isSavingLocal);
      setSyncingCloud(status.isSyncingCloud);
      if (status.lastCloudSyncAt) setLastCloudSync(status.lastCloudSyncAt);
    },
    [setSavingLocal, setSyncingCloud, setLastCloudSync],
  );

  const onSignOut = useCallback(async () => {
    await logout();
    navigate('/');
  }, [logout, navigate]);

  let body = null;
  switch (view) {
    case 'dashboard':
      body = <DashboardView navigate={setView} user={user} />;
      break;
    case 'checklist':
      body = <ChecklistView navigate={setView} />;
      break;
    case 'documents':
      body = <DocumentsView />;
      break;
    case 'information-profile':
      body = <ProfileEditor onSyncStatusChange={onEditorStatus} />;
      break;
    case 'statement-of-assets':
      body = <StatementView />;
      break;
    case 'sharing-access':
      body = <SharingView />;
      break;
    case 'activity-history':
      body = <ActivityHistoryView />;
      break;
    case 'settings':
      body = <SettingsView />;
      break;
    default:
      body = null;
  }

  return (
    <div className="flex h-full flex-col">
      <header className="flex h-12 shrink-0 items-center gap-2 border-b bg-card px-4">
        <QuilloryMark className="h-5 w-5 text-primary" />
        <span className="hidden font-semibold sm:inline">Quillory</span>
        <span className="hidden text-sm text-muted-foreground md:inline">•</span>
        <span className="hidden text-sm text-muted-foreground md:inline" data-testid="header-user">
          {user?.email ?? 'Guest'}
        </span>
        <div className="ml-auto">
          <HeaderStatus />
        </div>
      </header>
      <div className="flex min-h-0 flex-1">
        <AppSidebar
          view={view}
          onSelectView={setView}
          user={user}
          onSignOut={() => void onSignOut()}
          notificationCenter={notificationCenter}
        />
        <main className="min-w-0 flex-1 overflow-y-auto" data-view={view}>
          {body}
        </main>
      </div>
    </div>
  );
}
