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
