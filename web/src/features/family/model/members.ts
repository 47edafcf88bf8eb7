// How the family group panel shows a member, from the record the service sends.
import type { FamilyMember } from '../api/family';
import { errorText } from '@/lib/errors';

/** First and last name joined when the service has both, else the e-mail address. */
export function memberName(member: FamilyMember): string {
  const first = member.user?.firstName;
  const last = member.user?.lastName;
  return first && last ? `${first} ${last}` : member.email;
}

export function isOwner(member: FamilyMember): boolean {
  return member.role === 'owner';
}

const STATUS_LABELS: Readonly<Record<string, string>> = {
  accepted: 'Active',
  pending: 'Pending',
  rejected: 'Rejected',
  expired: 'Expired',
};

/** The status badge's text, or null for a status the panel does not know. */
export function statusLabel(status: string): string | null {
  return Object.prototype.hasOwnProperty.call(STATUS_LABELS, status) ? STATUS_LABELS[status] : null;
}

/** Only an accepted member who is not the owner can be removed. */
export function canRemove(member: FamilyMember): boolean {
  return !isOwner(member) && member.status === 'accepted';
}

/** The service's answer to a user who is in no family group. */
export function meansNoGroup(error: unknown): boolean {
  return errorText(error).includes('not part of');
}

export function isGroupFull(memberCount: number, maxMembers: number): boolean {
  return memberCount >= maxMembers;
}
