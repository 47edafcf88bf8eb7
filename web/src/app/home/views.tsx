// The views of the home page, in one table: the view switch of `HomeShell`,
// the sidebar and the palette's page items all read it. A new screen is its
// id in `VIEW_IDS` (lib/homeNavigation.ts, which gives the order), one row
// here and its feature folder; an id without a row does not compile.
import {
  FileText,
  History,
  LayoutDashboard,
  ListChecks,
  Settings,
  Share2,
  User,
  Wallet,
  type LucideIcon,
} from 'lucide-react';
import { lazy, useState, type ComponentType } from 'react';
import { useSearchParams } from 'react-router';
import { PRODUCT_NAME } from '@/config';
import type { ApiUser } from '@/lib/api/client';
import { VIEW_IDS, type NavigateHome, type ViewId } from '@/lib/homeNavigation';
import type { PageRow } from '@/features/palette';
import type { EditorStatus } from '@/features/profile';

/** What the shell hands to every view; each view takes what it needs. */
export interface HomeViewProps {
  /** Shows another view of the home page, with the query keys given in the page's address. */
  navigate: NavigateHome;
  user: ApiUser | null;
  /** The profile editor's save-and-sync status, for the header. */
  onSyncStatusChange(status: EditorStatus): void;
}

/**
 * Where a view's entry stands in the sidebar: in one of the three groups
 * below the search entry (each after a separator), or at the bottom.
 */
export type SidebarPlace = { group: 0 | 1 | 2 } | 'bottom';

export interface HomeView {
  id: ViewId;
  /** The sidebar entry's label. */
  label: string;
  icon: LucideIcon;
  sidebar: SidebarPlace;
  /** The view, loaded the first time it is shown (or ahead of it, see `preloadHomeView`). */
  component: ComponentType<HomeViewProps> & { preload?(): Promise<unknown> };
  /** The palette's page item that selects this view, word for word. */
  palette: Omit<PageRow, 'view'>;
}

/**
 * A view component whose code is loaded the first time it is shown, or
 * ahead of that by `preload`. A view whose code is already there when it is
 * shown renders at once; otherwise it suspends while its code loads (the
 * shell shows a spinner), and React then holds the view back for a moment
 * after the spinner appeared, so as not to flash it.
 */
function loadable(load: () => Promise<ComponentType<HomeViewProps>>): HomeView['component'] {
  let loaded: ComponentType<HomeViewProps> | null = null;
  let loading: Promise<ComponentType<HomeViewProps>> | null = null;
  const preload = () =>
    (loading ??= load().then(
      (component) => (loaded = component),
      (error: unknown) => {
        // A failed load is tried again when the view is next shown.
        loading = null;
        throw error;
      },
    ));
  const Lazy = lazy(async () => ({ default: await preload() }));
  function View(props: HomeViewProps) {
    // Chosen once: switching from the lazy view to the loaded one would make the view anew.
    const [Shown] = useState<ComponentType<HomeViewProps>>(() => loaded ?? Lazy);
    return <Shown {...props} />;
  }
  View.preload = preload;
  return View;
}

/** A view component from a feature's public entry. */
function view<M>(load: () => Promise<M>, pick: (module: M) => ComponentType<HomeViewProps>) {
  return loadable(async () => pick(await load()));
}

const VIEWS: { readonly [id in ViewId]: Omit<HomeView, 'id'> } = {
  dashboard: {
    label: 'Dashboard',
    icon: LayoutDashboard,
    sidebar: { group: 0 },
    component: view(() => import('@/features/dashboard'), (m) => m.DashboardView),
    palette: {
      id: 'dashboard',
      title: 'Dashboard',
      description: `Overview of your ${PRODUCT_NAME.toLowerCase()}`,
      keywords: ['home', 'overview', 'main'],
    },
  },
  checklist: {
    label: 'Checklist',
    icon: ListChecks,
    sidebar: { group: 0 },
    component: view(() => import('@/features/checklist'), (m) => m.ChecklistView),
    palette: {
      id: 'checklist',
      title: 'Checklist',
      description: 'Track your progress through important tasks',
      keywords: ['tasks', 'todo', 'progress'],
    },
  },
  documents: {
    label: 'Documents',
    icon: FileText,
    sidebar: { group: 1 },
    component: view(() => import('@/features/documents'), (m) => m.DocumentsView),
    palette: {
      id: 'documents',
      title: 'Documents',
      description: 'View and manage your uploaded documents',
      keywords: ['files', 'uploads', 'pdf', 'images', 'photos', 'scans'],
    },
  },
  'information-profile': {
    label: 'Information Profile',
    icon: User,
    sidebar: { group: 1 },
    // The editor's forms embed the documents feature's upload box, whose
    // documents follow their list item through removals; the address may
    // name the section to open at (`section`, as the
    // checklist's "Start" gives it).
    component: loadable(async () => {
      const [profile, documents] = await Promise.all([import('@/features/profile'), import('@/features/documents')]);
      const { ProfileEditor, UploadBoxContext, BoxDocumentsContext } = profile;
      const Editor = (props: HomeViewProps) => {
        const [searchParams] = useSearchParams();
        return (
          <UploadBoxContext.Provider value={documents.DocumentUploadBox}>
            <BoxDocumentsContext.Provider value={documents.moveBoxDocuments}>
              <ProfileEditor {...props} initialSection={searchParams.get('section')} />
            </BoxDocumentsContext.Provider>
          </UploadBoxContext.Provider>
        );
      };
      return Editor;
    }),
    palette: {
      id: 'information-profile',
      title: 'Information Profile',
      description: 'Your comprehensive personal information',
      keywords: ['profile', 'personal', 'info', 'details'],
    },
  },
  'statement-of-assets': {
    label: 'Assets & Liabilities',
    icon: Wallet,
    sidebar: { group: 1 },
    component: view(() => import('@/features/statement'), (m) => m.StatementView),
    palette: {
      id: 'assets-liabilities',
      title: 'Assets & Liabilities',
      description: 'Financial snapshot and net worth statement',
      keywords: ['finance', 'money', 'wealth', 'net worth', 'financial'],
    },
  },
  'sharing-access': {
    label: 'Sharing & Access',
    icon: Share2,
    sidebar: { group: 2 },
    component: view(() => import('@/features/sharing'), (m) => m.SharingView),
    palette: {
      id: 'sharing-access',
      title: 'Sharing & Access',
      description: 'Manage who can access your information',
      keywords: ['share', 'permissions', 'access', 'collaborate'],
    },
  },
  'activity-history': {
    label: 'Activity History',
    icon: History,
    sidebar: { group: 2 },
    component: view(() => import('@/features/activity'), (m) => m.ActivityHistoryView),
    palette: {
      id: 'activity-history',
      title: 'Activity History',
      description: 'View your recent activity and changes',
      keywords: ['history', 'log', 'activity', 'recent', 'timeline'],
    },
  },
  settings: {
    label: 'Settings',
    icon: Settings,
    sidebar: 'bottom',
    component: view(() => import('@/features/settings'), (m) => m.SettingsView),
    // The palette's "Security" item: the security settings live in the settings view.
    palette: {
      id: 'security',
      title: 'Security',
      description: 'Manage your security settings',
      keywords: ['password', 'auth', 'protection', 'authentication'],
    },
  },
};

/** The views in the order of `VIEW_IDS`. */
export const HOME_VIEWS: readonly HomeView[] = VIEW_IDS.map((id) => ({ id, ...VIEWS[id] }));

export const DEFAULT_VIEW: ViewId = 'dashboard';

/**
 * Loads a view's code ahead of showing it (by default the view the home page
 * opens with); never fails (a view whose code did not load tries again when
 * it is shown).
 */
export async function preloadHomeView(id: ViewId = DEFAULT_VIEW, views: readonly HomeView[] = HOME_VIEWS): Promise<void> {
  await views
    .find((entry) => entry.id === id)
    ?.component.preload?.()
    .catch(() => {});
}

/** The palette's page items, in table order. */
export function pageRows(views: readonly HomeView[]): PageRow[] {
  return views.map((entry) => ({ ...entry.palette, view: entry.id }));
}

/** The sidebar's groups of view entries (top, in order) and its bottom entries. */
export function sidebarEntries(views: readonly HomeView[]): { groups: HomeView[][]; bottom: HomeView[] } {
  const groups: HomeView[][] = [[], [], []];
  const bottom: HomeView[] = [];
  for (const entry of views) {
    if (entry.sidebar === 'bottom') bottom.push(entry);
    else groups[entry.sidebar.group].push(entry);
  }
  return { groups: groups.filter((group) => group.length > 0), bottom };
}
