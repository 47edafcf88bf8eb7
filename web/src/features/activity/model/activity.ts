// How the account's activity reads: the labels of the event types (the
// dashboard and the history view each have their own table), where an event
// leads, and how long ago it happened.

export interface Activity {
  id: string | number;
  eventType: string;
  metadata?: Record<string, unknown> | null;
  ipAddress?: string | null;
  createdAt: string;
}

const SHARED_LABELS: Record<string, string> = {
  login: 'Signed in',
  oauth_login: 'Signed in with OAuth',
  login_failed: 'Failed sign in attempt',
  logout: 'Signed out',
  register: 'Created account',
  password_changed: 'Changed password',
  password_reset_requested: 'Requested password reset',
  password_reset_completed: 'Reset password',
  section_create: 'Created section',
  section_update: 'Updated section',
  section_share: 'Shared section',
  share_revoke: 'Revoked share access',
  suggestion_create: 'Created suggestion',
  suggestion_resolve: 'Resolved suggestion',
  editor_changes_reverted: 'Reverted editor changes',
};

export const ACTIVITY_LABELS: Readonly<Record<'dashboard' | 'history', Readonly<Record<string, string>>>> = {
  dashboard: {
    ...SHARED_LABELS,
    section_update_direct: 'Updated section',
    section_delete: 'Deleted section',
    section_shared_with_user: 'Shared section with user',
    share_accepted: 'Accepted share',
    share_rejected: 'Rejected share',
    share_removed: 'Removed share',
    document_upload: 'Uploaded document',
    document_delete: 'Deleted document',
    document_update: 'Updated document',
    document_download: 'Downloaded document',
    checklist_complete: 'Completed checklist item',
    checklist_uncomplete: 'Unchecked checklist item',
    checklist_update: 'Updated checklist',
    profile_update: 'Updated profile',
    profile_section_update: 'Updated profile section',
    family_member_add: 'Added family member',
    family_member_remove: 'Removed family member',
    family_member_update: 'Updated family member',
    family_invite_sent: 'Sent family invitation',
    family_invite_accepted: 'Accepted family invitation',
    family_invite_rejected: 'Rejected family invitation',
    notification_sent: 'Sent notification',
    notification_read: 'Read notification',
    settings_update: 'Updated settings',
  },
  history: {
    ...SHARED_LABELS,
    section_update_direct: 'Updated section directly',
  },
};

/** The label of an event type in one table; a type not in it reads as its words ("_" as blanks). */
export function activityLabel(eventType: string, table: keyof typeof ACTIVITY_LABELS): string {
  const labels = ACTIVITY_LABELS[table];
  return Object.hasOwn(labels, eventType) ? labels[eventType] : eventType.replaceAll('_', ' ');
}

/** The home view an event leads to: section events to the profile, share events to sharing; others nowhere. */
export function activityLink(eventType: string): 'information-profile' | 'sharing-access' | null {
  if (eventType.includes('section')) return 'information-profile';
  if (eventType.includes('share')) return 'sharing-access';
  return null;
}

/**
 * How long ago a time was: "just now" under a minute, then whole minutes,
 * hours and days ("5m ago", "1h ago", "1d ago"), each rounded down. A time
 * that cannot be read gives the empty text.
 */
export function formatTimeAgo(time: string, now: number = Date.now()): string {
  const at = Date.parse(time);
  if (Number.isNaN(at)) return '';
  const seconds = Math.floor((now - at) / 1000);
  if (seconds < 60) return 'just now';
  const minutes = Math.floor(seconds / 60);
  if (minutes < 60) return `${minutes}m ago`;
  const hours = Math.floor(minutes / 60);
  if (hours < 24) return `${hours}h ago`;
  return `${Math.floor(hours / 24)}d ago`;
}

const capitalised = (text: string) => text.replace(/(^|\s)(\S)/g, (_, space: string, letter: string) => space + letter.toUpperCase());

/** The lines the history view shows under an event from its metadata: section, user and provider. */
export function metadataLines(metadata: Activity['metadata']): { label: string; value: string }[] {
  if (!metadata || typeof metadata !== 'object') return [];
  const lines: { label: string; value: string }[] = [];
  const text = (value: unknown) => (value === undefined || value === null || value === '' ? null : String(value));
  const section = text(metadata.sectionName);
  const email = text(metadata.email);
  const provider = text(metadata.provider);
  if (section !== null) lines.push({ label: 'Section:', value: section });
  if (email !== null) lines.push({ label: 'User:', value: email });
  if (provider !== null) lines.push({ label: 'Provider:', value: capitalised(provider) });
  return lines;
}
