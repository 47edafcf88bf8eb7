// The panel state behind the catalogue's answers and lists, as pure functions.
import { parseCount } from '../parseCount';
import type { ShowWhen } from './types';

export type Answers = Readonly<Record<string, string>>;

/** A key relative to a list item's scope ("" at the top of a panel). */
export function scopedKey(scope: string, key: string): string {
  return scope ? `${scope}.${key}` : key;
}

/** An answer taken from the snapshot: its text, else the empty text. */
export function answerFromSnapshot(value: unknown): string {
  return typeof value === 'string' ? value : '';
}

/** A count taken from the snapshot, as the text its drop-down shows. */
export function countFromSnapshot(value: unknown, fallback: number | 'current', current: string | undefined): string {
  const base = fallback === 'current' ? parseCount(current ?? '', 0) : fallback;
  return String(Math.max(0, parseCount(value, base)));
}

export function isShown(conditions: readonly ShowWhen[] | undefined, answers: Answers, scope: string): boolean {
  if (!conditions) return true;
  return conditions.every((condition) => {
    const key = condition.local ? scopedKey(scope, condition.key) : condition.key;
    return condition.is.includes(answers[key] ?? '');
  });
}

/**
 * The answers after item `removed` left the list at `path`: that item's
 * answers go, and those of the items behind it move down one index.
 */
export function removeListItem(answers: Answers, path: string, removed: number): Record<string, string> {
  const prefix = `${path}.`;
  const next: Record<string, string> = {};
  for (const [key, value] of Object.entries(answers)) {
    if (!key.startsWith(prefix)) {
      next[key] = value;
      continue;
    }
    const rest = key.slice(prefix.length);
    const dot = rest.indexOf('.');
    const index = dot < 0 ? NaN : Number(rest.slice(0, dot));
    if (!Number.isInteger(index) || !/^\d+$/.test(rest.slice(0, dot))) {
      next[key] = value;
    } else if (index > removed) {
      next[`${prefix}${index - 1}${rest.slice(dot)}`] = value;
    } else if (index < removed) {
      next[key] = value;
    }
  }
  return next;
}

/** The drop-down's choices: the standard ones, and the current count when it lies outside them. */
export function countChoices(options: readonly string[], current: string): string[] {
  return options.includes(current) ? [...options] : [...options, current].sort((a, b) => Number(a) - Number(b));
}
