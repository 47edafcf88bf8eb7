// The eleven slices of the profile that are encrypted, uploaded, downloaded
// and shared one by one, from the one table of the profile's sections. A
// slice is chosen by field words: a key belongs to a section when it equals
// one of its words or contains one, so one key may belong to several slices
// (the service and the people a section is shared with rely on these slices
// as they are). The words alone miss keys that the section's panels store
// (`contact.mobile`, `owns-real-estate`, the automatic keys), so each section
// also takes the keys of its panels by the editor's key scheme: exact keys
// and key prefixes, never another word.
import { PROFILE_SECTIONS, isKeyPrefix, type CloudSectionName } from '@/features/profile-store';

export type { CloudSectionName };

export type Profile = Record<string, unknown>;

export interface CloudSection {
  sectionName: CloudSectionName;
  label: string;
  /** The field words, as every installation slices by them. */
  fields: readonly string[];
  /**
   * The keys of the section's editor panels: an entry ending in "." is a
   * key prefix, any other an exact key.
   */
  keys: readonly string[];
  /** Also the automatic keys of unnamed controls ("__auto__" and a number). */
  automaticKeys?: true;
}

/** The sections in upload order. */
export const CLOUD_SECTIONS: readonly CloudSection[] = PROFILE_SECTIONS.map((section) => ({
  sectionName: section.cloud.sectionName,
  label: section.name,
  fields: section.cloud.fields,
  keys: section.keys,
  ...(section.automaticKeys ? { automaticKeys: true } : {}),
}));

const BY_NAME = new Map<string, CloudSection>(CLOUD_SECTIONS.map((section) => [section.sectionName, section]));

/** Whether a section of the service is one of the eleven profile sections (the checklist's is not). */
export function isProfileSectionName(name: unknown): name is CloudSectionName {
  return typeof name === 'string' && BY_NAME.has(name);
}

/** The label of one of the eleven sections; any other name as it is. */
export function cloudSectionLabel(name: string): string {
  return BY_NAME.get(name)?.label ?? name;
}

/** A value counts unless it is the empty text, null or absent (false and 0 count). */
export function valueCounts(value: unknown): boolean {
  return value !== '' && value !== null && value !== undefined;
}

/** Whether any key of the profile holds a value that counts. */
export function hasCountingValue(profile: Profile): boolean {
  return Object.values(profile).some(valueCounts);
}

/** The editor's own keys ("_lastModified") belong to no section. */
function isEditorKey(key: string): boolean {
  return key === '_lastModified';
}

const AUTOMATIC_KEY = /^__auto__\d+$/;

/** Whether the key is one of the section's panel keys (an exact key, under a prefix, or automatic). */
function isPanelKey(section: CloudSection, key: string): boolean {
  if (section.automaticKeys && AUTOMATIC_KEY.test(key)) return true;
  return section.keys.some((entry) => (isKeyPrefix(entry) ? key.startsWith(entry) : key === entry));
}

/**
 * The section's slice by its field words alone, in word order: a key equal
 * to a word stands for that word; otherwise every key that begins with the
 * word and "." or "[", or contains it (ignoring case), joins.
 */
function addFieldWordKeys(profile: Profile, section: CloudSection, keys: readonly string[], slice: Profile): void {
  for (const word of section.fields) {
    if (Object.prototype.hasOwnProperty.call(profile, word) && !isEditorKey(word) && valueCounts(profile[word])) {
      slice[word] = profile[word];
      continue;
    }
    const lower = word.toLowerCase();
    for (const key of keys) {
      const value = profile[key];
      if (!valueCounts(value)) continue;
      if (key.startsWith(`${word}.`) || key.startsWith(`${word}[`) || key.toLowerCase().includes(lower)) slice[key] = value;
    }
  }
}

function sliceOf(profile: Profile, sectionName: string, withPanelKeys: boolean): Profile {
  const section = BY_NAME.get(sectionName);
  const slice: Profile = {};
  if (!section) return slice;
  const keys = Object.keys(profile).filter((key) => !isEditorKey(key));
  addFieldWordKeys(profile, section, keys, slice);
  if (withPanelKeys) {
    for (const key of keys) {
      if (!(key in slice) && valueCounts(profile[key]) && isPanelKey(section, key)) slice[key] = profile[key];
    }
  }
  return slice;
}

/** The keys of the profile that belong to the section, with their values unchanged. */
export function sliceProfileSection(profile: Profile, sectionName: CloudSectionName): Profile {
  return sliceOf(profile, sectionName, true);
}

/**
 * The slice that the field words alone give: what a section uploaded by any
 * installation is sure to carry of the profile it was cut from.
 */
export function sliceByFieldWords(profile: Profile, sectionName: CloudSectionName): Profile {
  return sliceOf(profile, sectionName, false);
}
