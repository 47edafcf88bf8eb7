// Local storage that may be missing, full or disabled: reads answer null and
// writes are abandoned silently.
export function localGet(key: string): string | null {
  try {
    return window.localStorage.getItem(key);
  } catch {
    return null;
  }
}

export function localSet(key: string, value: string): void {
  try {
    window.localStorage.setItem(key, value);
  } catch {
    // full or disabled: nothing to do
  }
}

export function localRemove(key: string): void {
  try {
    window.localStorage.removeItem(key);
  } catch {
    // disabled: nothing to do
  }
}

/**
 * A record kept as JSON text in local storage: none stored reads as an
 * empty object; text that is not a JSON object is an error naming `what`
 * ("The saved details"), so a caller can keep from writing over it.
 */
export function parseStoredRecord(
  text: string | null,
  what: string,
): { ok: true; record: Record<string, unknown> } | { ok: false; error: string } {
  if (text === null || text === '') return { ok: true, record: {} };
  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch {
    return { ok: false, error: `${what} are not valid JSON` };
  }
  if (!parsed || typeof parsed !== 'object' || Array.isArray(parsed)) return { ok: false, error: `${what} are not a JSON object` };
  return { ok: true, record: parsed as Record<string, unknown> };
}
