// The sharing view's data, shaped for the screens: my sections as entries
// of the share dialog, the outgoing shares by recipient, the sections shared
// with me by owner, and the texts built from them.
import type { SectionRecord } from '@/features/cloud-copy';
import { PROFILE_SECTIONS, type ProfileSection } from '@/features/profile-store';
import type { Identifier } from '@/lib/api/api';
import type { OutgoingShares, SharedSection } from '../api/shares';

export type Role = 'viewer' | 'suggester' | 'editor' | string;

/** A section name as the screens show it: "estate_planning" reads "Estate Planning". */
export function sectionTitle(name: string): string {
  return name
    .replace(/_/g, ' ')
    .split(' ')
    .map((word) => (word ? word[0].toUpperCase() + word.slice(1) : word))
    .join(' ');
}

/** "1 section", "3 sections", with an optional tail. */
export function sectionCount(count: number, tail = ''): string {
  return `${count} section${count === 1 ? '' : 's'}${tail}`;
}

export interface ShareableEntry {
  id: Identifier;
  name: string;
  label: string;
  encryptedDek?: string;
  dekNonce?: string;
}

export interface KeyPair {
  encryptedDek: string;
  dekNonce: string;
}

/** My sections as the share dialog lists them, with the keys this computer holds for them. */
export function shareableEntries(mine: readonly SectionRecord[], keys: ReadonlyMap<string, KeyPair>): ShareableEntry[] {
  return mine.map((section) => {
    const key = keys.get(String(section.id));
    return {
      id: section.id,
      name: section.sectionName,
      label: sectionTitle(section.sectionName),
      ...(key ? { encryptedDek: key.encryptedDek, dekNonce: key.dekNonce } : {}),
    };
  });
}

export function hasKeys(entry: ShareableEntry): entry is ShareableEntry & KeyPair {
  return Boolean(entry.encryptedDek && entry.dekNonce);
}

export interface OutgoingShare {
  shareId: Identifier;
  sectionName: string;
  role: Role;
  revoked: boolean;
  recipientEmail: string;
}

/** The outgoing shares as one list, in answer order. */
export function flattenOutgoing(answer: OutgoingShares | null | undefined): OutgoingShare[] {
  return (answer?.recipients ?? []).flatMap((recipient) =>
    (recipient.shares ?? []).map((share) => ({ ...share, recipientEmail: recipient.email })),
  );
}

/** Groups items by a key, in order of first appearance. */
export function groupInOrder<T>(items: readonly T[], keyOf: (item: T) => string): { key: string; items: T[] }[] {
  const groups = new Map<string, T[]>();
  for (const item of items) {
    const key = keyOf(item);
    const group = groups.get(key);
    if (group) group.push(item);
    else groups.set(key, [item]);
  }
  return [...groups].map(([key, grouped]) => ({ key, items: grouped }));
}

export const groupByRecipient = (shares: readonly OutgoingShare[]) => groupInOrder(shares, (share) => share.recipientEmail);
export const groupByOwner = (sections: readonly SharedSection[]) => groupInOrder(sections, (section) => section.ownerEmail);

export interface Change {
  id: Identifier;
  editorId: Identifier;
  editorEmail: string;
  editorName: string;
  fieldPath: string;
  createdAt: string;
  reverted: boolean;
}

export const HISTORY_ROWS = 5;

export interface EditorHistory {
  editorEmail: string;
  /** The name and id given with the editor's first change. */
  editorName: string;
  editorId: Identifier;
  /** The changes not yet reverted. */
  revertable: number;
  rows: Change[];
  /** How many changes stand beyond the rows shown. */
  more: number;
}

/** The change history by editor, in order of first appearance, with each editor's first five changes. */
export function historyByEditor(changes: readonly Change[]): EditorHistory[] {
  return groupInOrder(changes, (change) => change.editorEmail).map(({ key, items }) => ({
    editorEmail: key,
    editorName: items[0].editorName,
    editorId: items[0].editorId,
    revertable: items.filter((change) => !change.reverted).length,
    rows: items.slice(0, HISTORY_ROWS),
    more: Math.max(0, items.length - HISTORY_ROWS),
  }));
}

/** A changed field as the history names it: the last part of its path, with blanks for "_". */
export function fieldLabel(fieldPath: string): string {
  const parts = fieldPath.split('.');
  return parts[parts.length - 1].replace(/_/g, ' ');
}

/**
 * The working copy after a save: the form's values replace those of the
 * same keys; keys the form does not show stay as they were, and a field the
 * section did not hold joins it once something is typed or chosen in it.
 */
export function mergeFormValues(working: Record<string, unknown>, collected: Record<string, unknown>): Record<string, unknown> {
  const merged = { ...working };
  for (const [key, value] of Object.entries(collected)) {
    if (Object.prototype.hasOwnProperty.call(working, key) || (value !== '' && value !== null && value !== undefined)) merged[key] = value;
  }
  return merged;
}

/** The editor view whose form shows each shared section (by the sections' table); the other sections have none here. */
export const SECTION_FORMS: Readonly<Record<string, ProfileSection>> = Object.fromEntries(
  PROFILE_SECTIONS.filter((section) => section.sharedForm).map((section) => [section.cloud.sectionName, section.id]),
);
