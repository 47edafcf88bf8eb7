import { Cloud, HardDrive, WifiOff } from 'lucide-react';
import { Suspense, useCallback, useEffect, useRef, useState, useSyncExternalStore } from 'react';
import { useNavigate, useSearchParams } from 'react-router';
import { QuilloryMark } from '@/components/QuilloryMark';
import { Spinner } from '@/components/ui/spinner';
import { OFFLINE_REFUSED_STATE, useAuth } from '@/features/auth';
import { HomeLock, idleTimeoutMinutes, useOfflineAccess } from '@/features/lock';
import type { NotificationCenter } from '@/features/notifications';
import type { EditorStatus } from '@/features/profile';
import { loadSettings, subscribeSettings } from '@/features/settings';
import { useSyncStatus } from '@/features/sync-status';
import { secureStore } from '@/lib/api/api';
import { REFRESH_TOKEN_KEY } from '@/lib/api/client';
import { HomeNavigationContext, type HomeQuery, type ViewId } from '@/lib/homeNavigation';
import { nativeBridge } from '@/lib/native/bridge';
import { isShellScheme } from '@/lib/native/shell';
import { useOnline } from '@/lib/network';
import { AppSidebar } from './AppSidebar';
import { DEFAULT_VIEW, HOME_VIEWS, type HomeView } from './views';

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

export interface HomeShellProps {
  /** The views to offer; the page's own table unless a test gives another. */
  views?: readonly HomeView[];
  notifications: NotificationCenter;
}

/** The idle timeout the settings record asks for now. */
const currentIdleMinutes = () => idleTimeoutMinutes(loadSettings().sessionTimeout);

function ViewSpinner() {
  return (
    <div className="flex h-full items-center justify-center">
      <Spinner className="h-6 w-6" />
    </div>
  );
}

/** The home page's frame: header, sidebar and the chosen view. */
export function HomeShell({ views = HOME_VIEWS, notifications }: HomeShellProps) {
  const { user, loading, refreshUser, logout } = useAuth();
  const navigate = useNavigate();
  const { setSavingLocal, setSyncingCloud, setLastCloudSync } = useSyncStatus();
  const [view, setView] = useState<ViewId>(DEFAULT_VIEW);
  const [, setSearchParams] = useSearchParams();
  const triedRefresh = useRef(false);
  // A timeout changed in the settings takes effect at once: the idle wait starts again with it.
  const idleMinutes = useSyncExternalStore(subscribeSettings, currentIdleMinutes);
  // While the lock screen is up, no shortcut and no view change acts behind it.
  const [locked, setLockedState] = useState(false);
  const lockedNow = useRef(false);
  const setLocked = useCallback((next: boolean) => {
    lockedNow.current = next;
    setLockedState(next);
  }, []);

  useOfflineAccess({
    onOnline: () => void refreshUser(),
    onRefused: () => navigate('/', { replace: true, state: OFFLINE_REFUSED_STATE }),
  });

  // Showing a view replaces the query of the page's address with the one
  // given (none from the sidebar): the documents view reads its deep link there.
  const showView = useCallback(
    (next: ViewId, query?: HomeQuery) => {
      if (lockedNow.current) return;
      setView(next);
      setSearchParams(query ?? {}, { replace: true });
    },
    [setSearchParams],
  );

  // The sign-in guard: without a user, try the stored refresh token once (in
  // the app window), else go back to the sign-in page.
  useEffect(() => {
    if (loading || user) return;
    let live = true;
    (async () => {
      if ((nativeBridge().inAppWindow || isShellScheme()) && !triedRefresh.current) {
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

  // A view id that is not in the table leaves the main area empty.
  const View = views.find((entry) => entry.id === view)?.component;

  return (
    <div className="flex h-full flex-col" inert={locked}>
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
          views={views}
          view={view}
          onSelectView={showView}
          user={user}
          locked={locked}
          onSignOut={() => void onSignOut()}
          notificationCenter={notifications}
        />
        <main className="min-w-0 flex-1 overflow-y-auto" data-view={view}>
          {View && (
            <HomeNavigationContext.Provider value={showView}>
              <Suspense fallback={<ViewSpinner />}>
                <View key={view} navigate={showView} user={user} onSyncStatusChange={onEditorStatus} />
              </Suspense>
            </HomeNavigationContext.Provider>
          )}
        </main>
      </div>
      <HomeLock timeoutMinutes={idleMinutes} email={user?.email} locked={locked} onLockedChange={setLocked} />
    </div>
  );
}
