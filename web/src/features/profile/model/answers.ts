// The panel state behind the catalogue's answers and lists, as pure functions.
import { parseCount } from './parseCount';
import type { CollectedRebuild, ElementSpec, ShowWhen, TextByAnswer } from './catalogue/types';

export type Answers = Readonly<Record<string, string>>;

/** A key relative to a list item's scope ("" at the top of a panel). */
export function scopedKey(scope: string, key: string): string {
  return scope ? `${scope}.${key}` : key;
}

/** A label of a list item's control, with "{n}" standing for the item's number. */
export function numberedLabel(label: string, number: number | undefined): string {
  return label.replace('{n}', String(number ?? 1));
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

const conditionKey = (condition: ShowWhen, scope: string) => (condition.local ? scopedKey(scope, condition.key) : condition.key);

export function isShown(conditions: readonly ShowWhen[] | undefined, answers: Answers, scope: string): boolean {
  if (!conditions) return true;
  return conditions.every((condition) => condition.is.includes(answers[conditionKey(condition, scope)] ?? ''));
}

/**
 * Whether an element is hidden only by answers that are carried (stored
 * values their control cannot show): then its stored values are carried
 * too, instead of going with the next save.
 */
export function hiddenByCarried(
  conditions: readonly ShowWhen[] | undefined,
  answers: Answers,
  carried: ReadonlySet<string>,
  scope: string,
): boolean {
  const failing = (conditions ?? []).filter((condition) => !condition.is.includes(answers[conditionKey(condition, scope)] ?? ''));
  return failing.length > 0 && failing.every((condition) => carried.has(conditionKey(condition, scope)));
}

/** The button a stored answer checks: the one of its value, or the one it is accepted as. */
export function radioShownAs(value: string, accepts: Readonly<Record<string, string>> | undefined): string {
  return accepts?.[value] ?? value;
}

/** The keys an element's controls store: exact keys and the prefixes of its lists. */
export interface StoredKeys {
  exact: Set<string>;
  prefixes: string[];
}

export function storedKeysOf(elements: readonly ElementSpec[], scope: string, into: StoredKeys = { exact: new Set(), prefixes: [] }): StoredKeys {
  for (const element of elements) {
    switch (element.kind) {
      case 'block':
      case 'group':
        storedKeysOf(element.children, scope, into);
        break;
      case 'list':
        into.exact.add(scopedKey(scope, element.countKey));
        into.prefixes.push(`${scopedKey(scope, element.path)}.`);
        break;
      case 'collected':
      case 'cards':
        into.prefixes.push(`${scopedKey(scope, element.path)}.`);
        break;
      case 'carry':
        into.prefixes.push(element.prefix);
        break;
      case 'upload':
      case 'heading':
      case 'note':
        break;
      default:
        if (element.key !== undefined) into.exact.add(element.sharedKey ? element.key : scopedKey(scope, element.key));
    }
  }
  return into;
}

export function isStoredKeyOf(keys: StoredKeys, key: string): boolean {
  return keys.exact.has(key) || keys.prefixes.some((prefix) => key.startsWith(prefix));
}

/** Where item i of a list stands after a change: its new index, or null when it goes. */
export type NewIndexOf = (index: number) => number | null;

/** Item `removed` taken out: the items behind it move up one. */
export const afterRemoving =
  (removed: number): NewIndexOf =>
  (index) =>
    index === removed ? null : index > removed ? index - 1 : index;

/** The list cut to `length` items. */
export const afterCutting =
  (length: number): NewIndexOf =>
  (index) =>
    index < length ? index : null;

/**
 * The values (answers, or a whole profile) after a change of the list at
 * `path`: the keys of an item that goes are left out, those of an item that
 * moves take its new index. Keys of the list that name no item (its count)
 * stay as they are.
 */
export function renumberListItems<T>(values: Readonly<Record<string, T>>, path: string, newIndexOf: NewIndexOf): Record<string, T> {
  const prefix = `${path}.`;
  const next: Record<string, T> = {};
  for (const [key, value] of Object.entries(values)) {
    if (!key.startsWith(prefix)) {
      next[key] = value;
      continue;
    }
    const rest = key.slice(prefix.length);
    const dot = rest.indexOf('.');
    if (dot <= 0 || !/^\d+$/.test(rest.slice(0, dot))) {
      next[key] = value;
      continue;
    }
    const index = newIndexOf(Number(rest.slice(0, dot)));
    if (index !== null) next[`${prefix}${index}${rest.slice(dot)}`] = value;
  }
  return next;
}

/**
 * The answers after item `removed` left the list at `path`: that item's
 * answers go, and those of the items behind it move down one index.
 */
export function removeListItem(answers: Answers, path: string, removed: number): Record<string, string> {
  return renumberListItems(answers, path, afterRemoving(removed));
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
    else if ('key' in element && element.key !== undefined && !('sharedKey' in element && element.sharedKey)) {
      keys.push(element.key);
    }
  }
  return keys;
}

const sortedKeys = new WeakMap<object, string[]>();

/**
 * The keys of `values` that begin with `prefix`. A panel asks this of one
 * snapshot for each of its lists (dozens, with thousands of keys): the keys
 * are sorted once per object, and those of a prefix stand together there.
 */
function keysUnder(values: Readonly<Record<string, unknown>>, prefix: string): string[] {
  let keys = sortedKeys.get(values);
  if (!keys) {
    keys = Object.keys(values).sort();
    sortedKeys.set(values, keys);
  }
  let low = 0;
  let high = keys.length;
  while (low < high) {
    const middle = (low + high) >> 1;
    if (keys[middle] < prefix) low = middle + 1;
    else high = middle;
  }
  const found: string[] = [];
  for (let at = low; at < keys.length && keys[at].startsWith(prefix); at += 1) found.push(keys[at]);
  return found;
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
  for (const key of keysUnder(snapshot, prefix)) {
    const value = snapshot[key];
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
  for (const key of keysUnder(values, prefix)) {
    const value = values[key];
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
