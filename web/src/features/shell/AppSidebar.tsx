import {
  ChevronsUpDown,
  FileText,
  History,
  LayoutDashboard,
  ListChecks,
  LogOut,
  Search,
  Settings,
  Share2,
  User,
  Wallet,
  type LucideIcon,
} from 'lucide-react';
import { forwardRef, Fragment, useCallback, useEffect, useMemo, useState, type ButtonHTMLAttributes, type ReactNode } from 'react';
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
import { CommandPalette } from '@/features/palette/CommandPalette';
import { buildPaletteItems } from '@/features/palette/paletteItems';
import { NotificationsButton } from '@/features/notifications/NotificationsButton';
import type { NotificationCenter } from '@/features/notifications/notificationCenter';
import { mergeSettings, readStoredSettings, setCompactMode, writeSettingField } from '@/features/settings/appSettings';
import type { ApiUser } from '@/lib/api/client';
import { errorText } from '@/lib/errors';
import { listFiles, type SavedFile } from '@/lib/native/bridge';
import { cn } from '@/lib/utils';

/** The sidebar's own defaults for the settings it shows in the palette. */
export const SIDEBAR_SETTING_DEFAULTS: Record<string, unknown> = {
  twoFactorEnabled: false,
  biometricEnabled: false,
  passwordChangeRequired: false,
  loginNotifications: true,
  emailNotifications: true,
  pushNotifications: false,
  reminderEmails: true,
  securityAlerts: true,
  weeklyDigest: false,
  compactMode: false,
  autoBackup: true,
};

export const PALETTE_DOCUMENT_LIMIT = 100;

interface Entry {
  view: string;
  label: string;
  icon: LucideIcon;
}

const GROUPS: Entry[][] = [
  [
    { view: 'dashboard', label: 'Dashboard', icon: LayoutDashboard },
    { view: 'checklist', label: 'Checklist', icon: ListChecks },
  ],
  [
    { view: 'documents', label: 'Documents', icon: FileText },
    { view: 'information-profile', label: 'Information Profile', icon: User },
    { view: 'statement-of-assets', label: 'Assets & Liabilities', icon: Wallet },
  ],
  [
    { view: 'sharing-access', label: 'Sharing & Access', icon: Share2 },
    { view: 'activity-history', label: 'Activity History', icon: History },
  ],
];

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

export interface AppSidebarProps {
  view: string;
  onSelectView(view: string): void;
  user: ApiUser | null;
  onSignOut(): void;
  notificationCenter: NotificationCenter;
}

export function AppSidebar({ view, onSelectView, user, onSignOut, notificationCenter }: AppSidebarProps) {
  const [expanded, setExpanded] = useState(false);
  const [paletteOpen, setPaletteOpen] = useState(false);
  const [settings, setSettings] = useState<Record<string, unknown>>(SIDEBAR_SETTING_DEFAULTS);
  const [files, setFiles] = useState<SavedFile[]>([]);

  useEffect(() => {
    const merged = mergeSettings(SIDEBAR_SETTING_DEFAULTS, readStoredSettings());
    setSettings(merged);
    setCompactMode(document.documentElement, merged.compactMode === true);
    let live = true;
    listFiles(null, PALETTE_DOCUMENT_LIMIT)
      .then((found) => {
        if (live) setFiles(found);
      })
      .catch((error) => console.warn('Documents for the palette could not be listed:', errorText(error)));
    return () => {
      live = false;
    };
  }, []);

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if ((event.ctrlKey || event.metaKey) && event.key.toLowerCase() === 'k') {
        event.preventDefault();
        setPaletteOpen(true);
      }
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, []);

  const items = useMemo(() => buildPaletteItems(files), [files]);

  const onSettingChange = useCallback((key: string, value: boolean) => {
    writeSettingField(key, value);
    setSettings((old) => ({ ...old, [key]: value }));
    if (key === 'compactMode') setCompactMode(document.documentElement, value);
  }, []);

  const email = typeof user?.email === 'string' && user.email ? user.email : null;
  const initial = email ? email[0].toUpperCase() : 'U';
  const handle = email ? email.split('@')[0] : 'Account';

  const withTooltip = (label: string, node: ReactNode) => (expanded ? node : <Tooltip content={label}>{node}</Tooltip>);

  return (
    <>
      <nav
        aria-label="Sidebar"
        onMouseEnter={() => setExpanded(true)}
        onMouseLeave={() => setExpanded(false)}
        style={{ width: expanded ? '15rem' : '3.05rem', transition: 'width 0.2s ease-out' }}
        className="flex h-full shrink-0 flex-col gap-1 overflow-hidden border-r bg-sidebar px-1.5 py-3"
      >
        <Tooltip content="Search (Ctrl+K)">
          <button
            type="button"
            aria-label="Search"
            onClick={() => setPaletteOpen(true)}
            className="flex h-9 w-full items-center gap-3 rounded-md px-2.5 text-sm hover:bg-accent"
          >
            <Search className="h-4 w-4 shrink-0" />
            {expanded && <span className="truncate">Search</span>}
          </button>
        </Tooltip>
        {GROUPS.map((group, index) => (
          <div key={index} className="flex flex-col gap-1">
            <Separator className="my-1" />
            {group.map((entry) => (
              <Fragment key={entry.view}>
                {withTooltip(
                  entry.label,
                  <SidebarButton
                    icon={entry.icon}
                  label={entry.label}
                  expanded={expanded}
                  active={view === entry.view}
                    onClick={() => onSelectView(entry.view)}
                  />,
                )}
              </Fragment>
            ))}
          </div>
        ))}
        <div className="mt-auto flex flex-col gap-1">
          {withTooltip(
            'Settings',
            <SidebarButton
              icon={Settings}
              label="Settings"
              expanded={expanded}
              active={view === 'settings'}
              onClick={() => onSelectView('settings')}
            />,
          )}
          <NotificationsButton center={notificationCenter} expanded={expanded} />
          <DropdownMenu>
            <DropdownMenuTrigger asChild>
              <button
                type="button"
                aria-label="Account"
                className="flex h-10 w-full items-center gap-3 rounded-md px-1.5 text-sm hover:bg-accent"
              >
                <span className="flex h-7 w-7 shrink-0 items-center justify-center rounded-full bg-primary text-xs font-semibold text-primary-foreground">
                  A
                </span>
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
      </nav>
      <CommandPalette
        open={paletteOpen}
        onOpenChange={setPaletteOpen}
        items={items}
        settings={settings}
        onSettingChange={onSettingChange}
        onNavigate={onSelectView}
      />
    </>
  );
}
