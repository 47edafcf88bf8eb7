import { useState } from 'react';

/**
 * Calls `start` in the render in which `open` turns true, and again in the
 * render in which `key` changes while it stays true: the state that a dialog
 * or popover starts each opening with (its fields, its first focused day) is
 * in place before the opened content is first painted. `start` may set only
 * the calling component's own state.
 */
export function useOnOpen(open: boolean, start: () => void, key?: unknown): void {
  const [seen, setSeen] = useState<{ open: boolean; key: unknown }>({ open: false, key });
  if (open !== seen.open || (open && !Object.is(key, seen.key))) {
    setSeen({ open, key });
    if (open) start();
  }
}
