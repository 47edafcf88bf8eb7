// The "Recent Activity" card: the texts under which the dashboard shows the
// service's event types, where a linked event leads, and how long ago it
// happened. The activity history keeps its own table of texts for the same
// types (the two differ for some types); the names here are those of the
// activity feature, so the card can take them from there.

export interface Activity {
  id: string | number;
  eventType: string;
  metadata?: Record<string, unknown> | null;
  ipAddress?: string | null;
  createdAt: string;
}

/** The dashboard's texts by event type. */
export const DASHBOARD_ACTIVITY_LABELS: Readonly<Record<string, string>> = {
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
  section_update_direct: 'Updated section',
  section_delete: 'Deleted section',
  section_share: 'Shared section',
  section_shared_with_user: 'Shared section with user',
  share_accepted: 'Accepted share',
  share_rejected: 'Rejected share',
  share_revoke: 'Revoked share access',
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
  suggestion_create: 'Created suggestion',
  suggestion_resolve: 'Resolved suggestion',
  editor_changes_reverted: 'Reverted editor changes',
};

/** The text of a type in a table; a type not in it reads as the type with each "_" a blank. */
export function activityLabel(eventType: string, labels: Readonly<Record<string, string>> = DASHBOARD_ACTIVITY_LABELS): string {
  return Object.hasOwn(labels, eventType) ? labels[eventType] : eventType.replaceAll('_', ' ');
}

/** The view a linked event leads to: section events to the profile, share events to sharing; others nowhere. */
export function activityLink(eventType: string): 'information-profile' | 'sharing-access' | null {
  if (eventType.includes('section')) return 'information-profile';
  if (eventType.includes('share')) return 'sharing-access';
  return null;
}

/** "just now", then minutes, hours and days: "5m ago", "1h ago", "1d ago". */
export function formatTimeAgo(time: string, now: Date = new Date()): string {
  const seconds = Math.floor((now.getTime() - new Date(time).getTime()) / 1000);
  if (seconds < 60) return 'just now';
  const minutes = Math.floor(seconds / 60);
  if (minutes < 60) return `${minutes}m ago`;
  const hours = Math.floor(minutes / 60);
  if (hours < 24) return `${hours}h ago`;
  return `${Math.floor(hours / 24)}d ago`;
}
