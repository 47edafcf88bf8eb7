// The searchable items of the command palette: pages, profile tabs and
// sections, the loaded documents and the setting toggles. The profile tabs
// are the profile's sections, from their one table; the palette's "profile
// sections" are parts of them that it offers by their own names.
import type { SavedFile } from '@/features/documents';
import { PROFILE_SECTIONS } from '@/features/profile-store';
import type { ViewId } from '@/lib/homeNavigation';
import { formatFileSize } from './sizeText';

export type PaletteCategory = 'page' | 'profile-tab' | 'profile-section' | 'file' | 'setting';

export interface PaletteItem {
  id: string;
  title: string;
  description: string;
  category: PaletteCategory;
  keywords: string[];
  /** The view an item selects (every item but a setting). */
  view?: ViewId;
  settingKey?: string;
  fileId?: number | string;
  fileSize?: number;
  fileMime?: string | null;
}

type Row = [id: string, title: string, description: string, keywords: string[], view: ViewId];

/** A page of the palette: one row per view of the home shell, from the shell's table of views. */
export interface PageRow {
  id: string;
  title: string;
  description: string;
  keywords: readonly string[];
  /** The view the item selects. */
  view: ViewId;
}

/** One item per section of the profile, in the page's order; each selects the profile editor. */
const PROFILE_TABS: Row[] = PROFILE_SECTIONS.map(({ label, palette }) => [
  palette.id,
  label,
  palette.description,
  [...palette.keywords],
  'information-profile',
]);

/**
 * The palette's own items of category "profile-section": parts of the
 * profile it offers by their own names, not sections of the profile.
 */
const PROFILE_PARTS: Row[] = [
  ['section-mortgage', 'Mortgages', 'Mortgage details and property loans', ['home loan', 'property debt', 'mortgage'], 'information-profile'],
  ['section-credit-cards', 'Credit Cards', 'Credit card accounts and balances', ['credit', 'card debt', 'credit card'], 'information-profile'],
  ['section-will', 'Will & Testament', 'Last will and testament details', ['testament', 'beneficiaries', 'inheritance', 'will'], 'information-profile'],
  ['section-passwords', 'Password Manager', 'Password manager and account recovery', ['passwords', 'credentials', 'login', 'password'], 'information-profile'],
];

type SettingRow = [id: string, title: string, description: string, keywords: string[], field: string];

const SETTINGS: SettingRow[] = [
  ['setting-two-factor', 'Two-Factor Authentication', 'Add an extra layer of security to your account', ['2fa', 'two factor', 'security', 'authentication', 'mfa', 'otp'], 'twoFactorEnabled'],
  ['setting-biometric', 'Biometric Authentication', 'Use Touch ID or Windows Hello to log in', ['biometric', 'fingerprint', 'touch id', 'windows hello', 'face id', 'security'], 'biometricEnabled'],
  ['setting-password-change', 'Require Password Change', 'Force password change on next login', ['password', 'change', 'reset', 'security', 'force'], 'passwordChangeRequired'],
  ['setting-login-notifications', 'Login Notifications', 'Get notified of new login attempts', ['login', 'notification', 'security', 'alert', 'signin', 'sign in'], 'loginNotifications'],
  ['setting-email-notifications', 'Email Notifications', 'Receive important updates via email', ['email', 'notification', 'updates', 'alerts', 'mail'], 'emailNotifications'],
  ['setting-push-notifications', 'Push Notifications', 'Receive browser push notifications', ['push', 'notification', 'browser', 'alerts', 'popup'], 'pushNotifications'],
  ['setting-reminder-emails', 'Reminder Emails', 'Get reminded about incomplete tasks', ['reminder', 'email', 'tasks', 'todo', 'notifications'], 'reminderEmails'],
  ['setting-security-alerts', 'Security Alerts', 'Get notified of security-related events', ['security', 'alert', 'notification', 'warning', 'threat'], 'securityAlerts'],
  ['setting-weekly-digest', 'Weekly Digest', 'Receive a weekly summary of your activity', ['weekly', 'digest', 'summary', 'email', 'report', 'activity'], 'weeklyDigest'],
  ['setting-compact-mode', 'Compact Mode', 'Use a more compact layout to fit more content', ['compact', 'dense', 'layout', 'spacing', 'appearance'], 'compactMode'],
  ['setting-auto-backup', 'Automatic Backup', 'Automatically backup your data', ['auto', 'backup', 'automatic', 'save', 'data'], 'autoBackup'],
];

function fromRows(rows: Row[], category: PaletteCategory): PaletteItem[] {
  return rows.map(([id, title, description, keywords, view]) => ({ id, title, description, category, keywords, view }));
}

/** The kind of a stored file as the palette names it. */
export function fileKind(file: SavedFile): string {
  if (typeof file.kind === 'string' && file.kind) return file.kind;
  return 'document';
}

export function fileItem(file: SavedFile): PaletteItem {
  const kind = fileKind(file);
  const size = typeof file.size === 'number' ? file.size : 0;
  const mime = typeof file.mime === 'string' ? file.mime : null;
  return {
    id: `file-${file.id}`,
    title: file.original_name,
    description: `${formatFileSize(size)} • ${kind}`,
    category: 'file',
    keywords: [file.original_name, kind, mime ?? '', 'document', 'file', 'upload'],
    view: 'documents',
    fileId: file.id,
    fileSize: size,
    fileMime: mime,
  };
}

/** Every item, in the palette's order: the pages, the profile's tabs and sections, the documents, the settings. */
export function buildPaletteItems(pages: readonly PageRow[], files: readonly SavedFile[]): PaletteItem[] {
  return [
    ...pages.map((page) => ({ ...page, keywords: [...page.keywords], category: 'page' as const })),
    ...fromRows(PROFILE_TABS, 'profile-tab'),
    ...fromRows(PROFILE_PARTS, 'profile-section'),
    ...files.map(fileItem),
    ...SETTINGS.map(([id, title, description, keywords, settingKey]) => ({
      id,
      title,
      description,
      category: 'setting' as const,
      keywords,
      settingKey,
    })),
  ];
}

/** The groups of the result list, in display order, with their headings. */
export const GROUP_ORDER: { category: string; heading: string }[] = [
  { category: 'page', heading: 'Page' },
  { category: 'setting', heading: 'Setting' },
  { category: 'file', heading: 'File' },
  { category: 'profile-tab', heading: 'Profile' },
  { category: 'profile-section', heading: 'Profile Section' },
  { category: 'section', heading: 'Section' },
  { category: 'document', heading: 'Document' },
];

export function headingOf(category: string): string {
  return GROUP_ORDER.find((group) => group.category === category)?.heading ?? category;
}

/** The results grouped in display order; empty groups are left out. */
export function groupResults(items: readonly PaletteItem[]): { category: string; heading: string; items: PaletteItem[] }[] {
  return GROUP_ORDER.map((group) => ({ ...group, items: items.filter((item) => item.category === group.category) })).filter(
    (group) => group.items.length > 0,
  );
}

/** The text the list primitive matches the query against. */
export function itemText(item: PaletteItem): string {
  return [item.title, item.description, ...item.keywords].filter(Boolean).join(' ');
}
