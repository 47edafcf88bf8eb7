// The keyboard rules of the pick lists, as pure functions over the option list.
import type { PickOption } from './dateText';

/** Typed characters further apart than this start a new search. */
export const TYPE_AHEAD_RESET_MS = 1_000;

/** The index `delta` steps from `current`, held inside the list (a select does not wrap). */
export function stepIndex(current: number, delta: number, length: number): number {
  if (length === 0) return -1;
  return Math.min(length - 1, Math.max(0, current + delta));
}

/**
 * The option that the typed text leads to, searching from `from` (the
 * current option, -1 for none) and wrapping round. An option whose label
 * begins with the whole text wins, the current one included ("19" stays on
 * 1999, "198" moves on to 1989). When none does and the text is one
 * character repeated ("jj"), the options beginning with that character take
 * turns after the current one, as in a native select (January, June, July).
 * -1 when nothing matches.
 */
export function nextTypeAhead(options: readonly PickOption[], text: string, from: number): number {
  const length = options.length;
  if (length === 0 || text === '') return -1;
  const label = (index: number) => options[index].label.toLowerCase();
  const search = (prefix: string, start: number): number => {
    for (let step = 0; step < length; step += 1) {
      const index = (((start + step) % length) + length) % length;
      if (label(index).startsWith(prefix)) return index;
    }
    return -1;
  };
  const lower = text.toLowerCase();
  const repeated = [...lower].every((character) => character === lower[0]);
  if (lower.length === 1 || !repeated) {
    // A new single character searches after the current option; a longer text from it.
    const start = lower.length === 1 ? from + 1 : Math.max(from, 0);
    const found = search(lower, start);
    if (found >= 0 || !repeated) return found;
  }
  const whole = search(lower, Math.max(from, 0));
  if (whole >= 0) return whole;
  return search(lower[0], from + 1);
}
