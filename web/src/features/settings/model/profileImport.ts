// What a file chosen for "Import" must be before it may replace the stored
// profile: a JSON object whose keys are all keys of the Information Profile
// and whose values are texts or check-box values (and `_lastModified` a
// number). Anything else is refused with the reason, and nothing changes.

/** A profile export is far smaller; anything larger is not one. */
export const MAX_IMPORT_BYTES = 10 * 1024 * 1024;

export type ImportedProfile = Record<string, string | boolean | number>;

export type ImportCheck = { ok: true; profile: ImportedProfile; fieldCount: number } | { ok: false; error: string };

function refuse(error: string): ImportCheck {
  return { ok: false, error };
}

/** Checks the text of an import file against the profile's keys. */
export function checkProfileImport(text: string, isProfileKey: (key: string) => boolean): ImportCheck {
  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch {
    return refuse('The file is not valid JSON.');
  }
  if (!parsed || typeof parsed !== 'object' || Array.isArray(parsed)) {
    return refuse('The file does not hold a JSON object of profile fields.');
  }
  const profile: ImportedProfile = {};
  let fieldCount = 0;
  for (const [key, value] of Object.entries(parsed as Record<string, unknown>)) {
    if (!isProfileKey(key)) return refuse(`"${key}" is not a field of the Information Profile.`);
    if (key === '_lastModified') {
      if (typeof value !== 'number' || !Number.isFinite(value)) return refuse('"_lastModified" is not a time.');
    } else {
      if (typeof value !== 'string' && typeof value !== 'boolean') {
        return refuse(`The field "${key}" holds neither a text nor a check-box value.`);
      }
      fieldCount += 1;
    }
    profile[key] = value;
  }
  if (fieldCount === 0) return refuse('The file holds no profile fields.');
  return { ok: true, profile, fieldCount };
}
