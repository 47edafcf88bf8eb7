// What the print page lists: per section, one labelled row per stored field.
// Each section's heading and keys come from the one table of the profile's
// sections: the keys under the section's prefixes (its exact keys, the radio
// groups without a dot, are not printed).
import { isKeyPrefix, profileSection } from '@/features/profile-store';

/** Every "-", "_" and "." becomes a blank, and every word starts upper case (the rest stays). */
export function titleCase(text: string): string {
  return text.replace(/[-_.]/g, ' ').replace(/(^|\s)(\S)/g, (_match, space: string, letter: string) => space + letter.toUpperCase());
}

export function sectionTitle(id: string): string {
  return profileSection(id)?.printTitle ?? titleCase(id);
}

export function sectionPrefixes(id: string): readonly string[] {
  return profileSection(id)?.keys.filter(isKeyPrefix) ?? [];
}

/** The label of a stored key: its last part, with a few known words spelled out, else title-cased. */
export function fieldLabel(key: string): string {
  const tail = key.slice(key.lastIndexOf('.') + 1);
  const last = tail === '' ? key : tail;
  // Each replacement changes its first case-insensitive match only.
  const result = last
    .replace(/fullName/i, 'Full Name')
    .replace(/dateOfBirth/i, 'Date of Birth')
    .replace(/irdNumber/i, 'IRD Number')
    .replace(/emailAddress?/i, 'Email')
    .replace(/mobile|phone/i, 'Phone')
    .replace(/drivers?Licence(Version)?/i, (_match, version: string | undefined) => `Driver Licence${version ? 'Version' : ''}`);
  return result === last ? titleCase(last) : result;
}

export interface PrintRow {
  key: string;
  label: string;
  value: string;
}

/** The section's rows: its keys with a value, without counts, sorted by key. */
export function sectionRows(profile: Readonly<Record<string, unknown>>, id: string): PrintRow[] {
  const prefixes = sectionPrefixes(id);
  if (prefixes.length === 0) return [];
  return Object.entries(profile)
    .filter(
      ([key, value]) =>
        prefixes.some((prefix) => key.startsWith(prefix)) &&
        !key.endsWith('.count') &&
        !key.endsWith('Count') &&
        value !== '' &&
        value !== null &&
        value !== undefined,
    )
    .sort(([a], [b]) => a.localeCompare(b))
    .map(([key, value]) => ({ key, label: fieldLabel(key), value: String(value) }));
}

/** The section ids of the address's `sections` parameter, in order. */
export function parseSections(parameter: string | null): string[] {
  if (!parameter) return [];
  return parameter.split(',').filter((id) => id !== '');
}
