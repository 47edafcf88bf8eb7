// The panel state behind the catalogue's answers and lists, as pure functions.
import { parseCount } from '../parseCount';
import type { CollectedRebuild, ElementSpec, ShowWhen, TextByAnswer } from './types';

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

/** A text of the catalogue: as it stands, or the one that the answer it follows picks. */
export function textFor(text: string | TextByAnswer | undefined, answers: Answers, scope: string): string | undefined {
  if (text === undefined || typeof text === 'string') return text;
  const value = answers[text.local ? scopedKey(scope, text.answer) : text.answer] ?? '';
  return text.byValue[value] ?? text.otherwise;
}

/** The keys of an item's own fields (not those of lists inside it), relative to the item. */
export function itemFieldKeys(elements: readonly ElementSpec[]): string[] {
  const keys: string[] = [];
  for (const element of elements) {
    if (element.kind === 'block' || element.kind === 'group') keys.push(...itemFieldKeys(element.children));
    else if ('key' in element && element.key !== undefined) keys.push(element.key);
  }
  return keys;
}

/**
 * The length of a list without a count key, rebuilt from the snapshot (the
 * rule is `CollectedRebuild`'s); null leaves the list as it is.
 */
export function rebuiltLength(
  snapshot: Readonly<Record<string, unknown>>,
  path: string,
  rebuild: CollectedRebuild,
  itemFields: readonly string[],
): number | null {
  const fields = new Set(rebuild.fields ?? itemFields);
  const prefix = `${path}.`;
  let highest = -1;
  for (const [key, value] of Object.entries(snapshot)) {
    if (!key.startsWith(prefix)) continue;
    const rest = key.slice(prefix.length);
    const dot = rest.indexOf('.');
    if (dot <= 0 || !/^\d+$/.test(rest.slice(0, dot))) continue;
    const index = Number(rest.slice(0, dot));
    if (index >= rebuild.limit || index <= highest || !fields.has(rest.slice(dot + 1))) continue;
    if (rebuild.present ? value !== undefined : value !== undefined && value !== null && value !== '') highest = index;
  }
  if (highest >= 0) return highest + 1;
  return rebuild.none === 'clear' ? 0 : null;
}

/**
 * The items of a list that hold any value, in index order, each as the text
 * of its fields' values: what two states of a list must agree on to show
 * the same things (empty items aside).
 */
export function filledItems(
  values: Readonly<Record<string, unknown>>,
  path: string,
  fields: readonly string[],
  limit: number,
): string[] {
  const prefix = `${path}.`;
  const wanted = new Set(fields);
  const items = new Map<number, Record<string, string>>();
  for (const [key, value] of Object.entries(values)) {
    if (!key.startsWith(prefix)) continue;
    const rest = key.slice(prefix.length);
    const dot = rest.indexOf('.');
    if (dot <= 0 || !/^\d+$/.test(rest.slice(0, dot)) || !wanted.has(rest.slice(dot + 1))) continue;
    const index = Number(rest.slice(0, dot));
    if (index >= limit || value === null || value === undefined || value === '') continue;
    items.set(index, { ...items.get(index), [rest.slice(dot + 1)]: String(value) });
  }
  return [...items.entries()]
    .sort(([a], [b]) => a - b)
    .map(([, item]) => JSON.stringify(fields.map((field) => item[field] ?? '')));
}
