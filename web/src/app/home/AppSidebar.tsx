import { ChevronsUpDown, LogOut, Search, User, type LucideIcon } from 'lucide-react';
import { forwardRef, Fragment, startTransition, useCallback, useEffect, useMemo, useRef, useState, type ButtonHTMLAttributes, type ReactNode } from 'react';
import {
  DropdownMenu,
  DropdownMenuContent,
  DropdownMenuItem,
  DropdownMenuLabel,
  DropdownMenuSeparator,
  DropdownMenuTrigger,
} from '@/components/ui/dropdown-menu';
import { Separator } from '@/components/ui/separator';
import { Tooltip } from '@/components/ui/tooltip';
import type { SavedFile } from '@/features/documents';
import { NotificationsButton, type NotificationCenter } from '@/features/notifications';
import { buildPaletteItems, CommandPalette, type CommandPaletteProps, type PageRow } from '@/features/palette';
import { loadSettings, setCompactMode, writeSettingField } from '@/features/settings';
import type { ApiUser } from '@/lib/api/client';
import { errorText } from '@/lib/errors';
import type { ViewId } from '@/lib/homeNavigation';
import { requestKeys, useRequest } from '@/lib/request';
import { useOnOpen } from '@/lib/useOnOpen';
import { cn } from '@/lib/utils';
import { afterFirstReads, afterLocalReads } from './firstReads';
import { pageRows, sidebarEntries, type HomeView } from './views';

export const PALETTE_DOCUMENT_LIMIT = 100;

const NO_FILES: readonly SavedFile[] = [];

// The newest documents for the palette: fetched when the sidebar mounts and
// again after every change of the files; a failure leaves the list empty.
// The documents feature is loaded with its first listing, not with the page.
async function paletteDocuments(): Promise<SavedFile[]> {
  try {
    const { listFiles } = await import('@/features/documents');
    return await listFiles(null, PALETTE_DOCUMENT_LIMIT);
  } catch (error) {
    console.warn('Documents for the palette could not be listed:', errorText(error));
    return [];
  }
}

interface SidebarButtonProps extends ButtonHTMLAttributes<HTMLButtonElement> {
  icon: LucideIcon;
  label: string;
  expanded: boolean;
  active?: boolean;
}

const SidebarButton = forwardRef<HTMLButtonElement, SidebarButtonProps>(
  ({ icon: Icon, label, expanded, active = false, className, ...rest }, ref) => (
    <button
      ref={ref}
      type="button"
      aria-label={label}
      aria-current={active ? 'page' : undefined}
      className={cn(
        'flex h-9 w-full items-center gap-3 rounded-md px-2.5 text-sm transition-colors',
        active ? 'bg-accent font-medium text-accent-foreground' : 'hover:bg-accent',
        className,
      )}
      {...rest}
    >
      <Icon className="h-4 w-4 shrink-0" />
      {expanded && <span className="truncate">{label}</span>}
    </button>
  ),
);
SidebarButton.displayName = 'SidebarButton';

type PaletteProps = Omit<CommandPaletteProps, 'items'> & { pages: PageRow[] };

/** The palette with its items: the views' pages and the newest documents, listed when it mounts. */
function SidebarPalette({ pages, ...props }: PaletteProps) {
  const files = useRequest([...requestKeys.files, null, PALETTE_DOCUMENT_LIMIT], paletteDocuments).data ?? NO_FILES;
  const items = useMemo(() => buildPaletteItems(pages, files), [pages, files]);
  return <CommandPalette items={items} {...props} />;
}

export interface AppSidebarProps {
  /** The home page's views, from its table. */
  views: readonly HomeView[];
  view: ViewId;
  onSelectView(view: ViewId): void;
  user: ApiUser | null;
  /** The lock screen is up: the search shortcut does nothing and the palette and menus close. */
  locked?: boolean;
  onSignOut(): void;
  notificationCenter: NotificationCenter;
}

export function AppSidebar({ views, view, onSelectView, user, locked = false, onSignOut, notificationCenter }: AppSidebarProps) {
  const [hovered, setHovered] = useState(false);
  const [paletteOpen, setPaletteOpen] = useState(false);
  const [accountOpen, setAccountOpen] = useState(false);
  const [notificationsOpen, setNotificationsOpen] = useState(false);
  // Wide while the pointer is over it, and while one of its menus is open
  // (the menu opens beside it: the sidebar must not narrow under it when the
  // pointer moves over to the menu, nor widen again and move it along).
  const expanded = hovered || accountOpen || notificationsOpen;
  const nav = useRef<HTMLElement | null>(null);

  // The pointer over the sidebar's own element: the page's, not React's,
  // idea of inside, for which the menus (drawn elsewhere, but children of
  // the sidebar in React's tree) would count as part of the sidebar.
  useEffect(() => {
    const element = nav.current;
    if (!element) return;
    const enter = () => setHovered(true);
    const leave = () => setHovered(false);
    element.addEventListener('mouseenter', enter);
    element.addEventListener('mouseleave', leave);
    return () => {
      element.removeEventListener('mouseenter', enter);
      element.removeEventListener('mouseleave', leave);
    };
  }, []);
  const searchButton = useRef<HTMLButtonElement | null>(null);
  // The sidebar reads the settings record once, when it mounts.
  const [settings, setSettings] = useState<Record<string, unknown>>(loadSettings);
  // The entries, menus and palette are drawn once the first view's reads
  // on this computer are done (the sidebar's frame is there from the
  // start), as a render of their own after the figures': drawing them
  // holds up the page, and the reads' answers, for a while. The palette
  // lists the documents once all of the first view's reads are done.
  const [filled, setFilled] = useState(false);
  const [paletteReady, setPaletteReady] = useState(false);
  useEffect(() => {
    let live = true;
    void afterLocalReads().then(() => live && startTransition(() => setFilled(true)));
    void afterFirstReads().then(() => live && setPaletteReady(true));
    return () => {
      live = false;
    };
  }, []);

  useEffect(() => {
    setCompactMode(document.documentElement, settings.compactMode === true);
    // Applied from the record read at mount; the palette's switch applies later changes itself.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  // Locking closes the palette and the popovers.
  useOnOpen(locked, () => {
    setPaletteOpen(false);
    setAccountOpen(false);
    setNotificationsOpen(false);
  });
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if ((event.ctrlKey || event.metaKey) && event.key.toLowerCase() === 'k') {
        event.preventDefault();
        if (!locked) setPaletteOpen(true);
      }
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [locked]);

  const { groups, bottom } = useMemo(() => sidebarEntries(views), [views]);
  const pages = useMemo(() => pageRows(views), [views]);

  const onSettingChange = useCallback((key: string, value: boolean) => {
    writeSettingField(key, value);
    setSettings((old) => ({ ...old, [key]: value }));
    if (key === 'compactMode') setCompactMode(document.documentElement, value);
  }, []);

  const email = typeof user?.email === 'string' && user.email ? user.email : null;
  const initial = email ? email[0].toUpperCase() : 'U';
  const handle = email ? email.split('@')[0] : 'Account';

  // The tooltip stays in the tree while the sidebar is expanded (closed), so
  // a button does not become another element when the pointer comes in.
  const withTooltip = (label: string, node: ReactNode) => (
    <Tooltip content={label} disabled={expanded}>
      {node}
    </Tooltip>
  );
  const viewEntry = (entry: HomeView) => (
    <Fragment key={entry.id}>
      {withTooltip(
        entry.label,
        <SidebarButton
          icon={entry.icon}
          label={entry.label}
          expanded={expanded}
          active={view === entry.id}
          onClick={() => onSelectView(entry.id)}
        />,
      )}
    </Fragment>
  );

  return (
    <>
      <nav
        ref={nav}
        aria-label="Sidebar"
        style={{ width: expanded ? '15rem' : '3.05rem', transition: 'width 0.2s ease-out' }}
        className="flex h-full shrink-0 flex-col gap-1 overflow-hidden border-r bg-sidebar px-1.5 py-3"
      >
        {filled && (
          <>
            <Tooltip content="Search (Ctrl+K)">
              <button
                ref={searchButton}
                type="button"
                aria-label="Search"
                onClick={() => setPaletteOpen(true)}
                className="flex h-9 w-full items-center gap-3 rounded-md px-2.5 text-sm hover:bg-accent"
              >
                <Search className="h-4 w-4 shrink-0" />
                {expanded && <span className="truncate">Search</span>}
              </button>
            </Tooltip>
            {groups.map((group) => (
              <div key={group[0].id} className="flex flex-col gap-1">
                <Separator className="my-1" />
                {group.map(viewEntry)}
              </div>
            ))}
            <div className="mt-auto flex flex-col gap-1">
              {bottom.map(viewEntry)}
              <NotificationsButton center={notificationCenter} expanded={expanded} open={notificationsOpen} onOpenChange={setNotificationsOpen} />
              <DropdownMenu open={accountOpen} onOpenChange={setAccountOpen}>
                <DropdownMenuTrigger asChild>
                  <button
                    type="button"
                    aria-label="Account"
                    className="flex h-10 w-full items-center gap-3 rounded-md px-1.5 text-sm hover:bg-accent"
                  >
                    {/* The avatar's letter is drawn, not text: the button's name is its label, "Account". */}
                    <span
                      aria-hidden
                      className="flex h-7 w-7 shrink-0 items-center justify-center rounded-full bg-primary text-xs font-semibold text-primary-foreground before:content-['A']"
                    />
                    {expanded && (
                      <>
                        <span className="flex-1 truncate text-left">Account</span>
                        <ChevronsUpDown className="h-4 w-4 text-muted-foreground" />
                      </>
                    )}
                  </button>
                </DropdownMenuTrigger>
                <DropdownMenuContent side="right" align="end" className="w-60">
                  <DropdownMenuLabel className="flex items-center gap-2">
                    <span className="flex h-8 w-8 items-center justify-center rounded-full bg-primary text-sm font-semibold text-primary-foreground">
                      {initial}
                    </span>
                    <span className="flex min-w-0 flex-col">
                      <span className="truncate font-medium">{handle}</span>
                      <span className="truncate text-xs text-muted-foreground">{email ?? '—'}</span>
                    </span>
                  </DropdownMenuLabel>
                  <DropdownMenuSeparator />
                  {/* The profile's details are kept in the settings view. */}
                  <DropdownMenuItem onSelect={() => onSelectView('settings')}>
                    <User className="h-4 w-4" />
                    Profile
                  </DropdownMenuItem>
                  <DropdownMenuItem onSelect={onSignOut}>
                    <LogOut className="h-4 w-4" />
                    Sign out
                  </DropdownMenuItem>
                </DropdownMenuContent>
              </DropdownMenu>
            </div>
          </>
        )}
      </nav>
      {filled && paletteReady && (
        <SidebarPalette
          open={paletteOpen && !locked}
          onOpenChange={setPaletteOpen}
          pages={pages}
          settings={settings}
          onSettingChange={onSettingChange}
          onNavigate={onSelectView}
          fallbackFocus={() => searchButton.current}
        />
      )}
    </>
  );
}
