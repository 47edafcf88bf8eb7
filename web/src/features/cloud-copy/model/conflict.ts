// The conflict rule between the profile on this computer and its cloud
// sections: only a cloud copy more than an hour newer than the local one is
// a conflict; a newer local profile never is.
import { isProfileSectionName, type Profile } from './cloudSections';

export const CONFLICT_MARGIN_MS = 60 * 60 * 1000;

export interface SyncConflict {
  hasConflict: boolean;
  localTimestamp: number | null;
  cloudTimestamp: number | null;
  localNewer: boolean;
  cloudNewer: boolean;
  /** The local profile; absent when the check failed. */
  localData?: Profile | null;
}

export const NO_CONFLICT: SyncConflict = {
  hasConflict: false,
  localTimestamp: null,
  cloudTimestamp: null,
  localNewer: false,
  cloudNewer: false,
};

/** The time of the local profile's last save: its `_lastModified` when that is a number other than 0. */
export function localTimeOf(profile: Profile | null | undefined): number | null {
  const value = profile?._lastModified;
  return typeof value === 'number' && Number.isFinite(value) && value !== 0 ? value : null;
}

/**
 * The time of the cloud copy: the latest change of the eleven profile
 * sections. Other sections (the checklist's copy) say nothing about the
 * profile and are left out; unreadable times are ignored.
 */
export function cloudTimeOf(sections: readonly { sectionName?: unknown; updatedAt?: unknown }[]): number | null {
  let latest: number | null = null;
  for (const section of sections) {
    if (!isProfileSectionName(section.sectionName)) continue;
    const time = typeof section.updatedAt === 'string' || typeof section.updatedAt === 'number' ? new Date(section.updatedAt).getTime() : NaN;
    if (Number.isNaN(time)) continue;
    if (latest === null || time > latest) latest = time;
  }
  return latest;
}

export function conflictBetween(localTimestamp: number | null, cloudTimestamp: number | null): Omit<SyncConflict, 'localData'> {
  if (localTimestamp === null || cloudTimestamp === null) {
    return { hasConflict: false, localTimestamp, cloudTimestamp, localNewer: false, cloudNewer: false };
  }
  const cloudNewer = cloudTimestamp > localTimestamp;
  const localNewer = localTimestamp > cloudTimestamp;
  return {
    hasConflict: cloudNewer && Math.abs(localTimestamp - cloudTimestamp) > CONFLICT_MARGIN_MS,
    localTimestamp,
    cloudTimestamp,
    localNewer,
    cloudNewer,
  };
}

function plural(count: number, unit: string): string {
  return `${count} ${unit}${count > 1 ? 's' : ''} ago`;
}

/** How far apart two times are, in the largest whole unit: "1 hour ago", "2 seconds ago". */
export function formatTimeDifference(later: number, earlier: number): string {
  const seconds = Math.floor(Math.abs(later - earlier) / 1000);
  const minutes = Math.floor(seconds / 60);
  const hours = Math.floor(minutes / 60);
  const days = Math.floor(hours / 24);
  if (days > 0) return plural(days, 'day');
  if (hours > 0) return plural(hours, 'hour');
  if (minutes > 0) return plural(minutes, 'minute');
  return plural(seconds, 'second');
}
