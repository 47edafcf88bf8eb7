// The statement entries that the profile editor's forms publish (and the
// manual items of the statement view), by source. Pure functions over an
// immutable state; the provider keeps the state.

export type StatementSource =
  | 'information-profile:assets'
  | 'information-profile:liabilities'
  | 'business:assets'
  | 'business:liabilities'
  | 'business-specific:assets'
  | 'business-specific:liabilities'
  | 'manual:asset'
  | 'manual:liability';

export interface StatementItem {
  id: string;
  category: string;
  name: string;
  description?: string;
  value: number;
  source: StatementSource | string;
}

/** Lists by source, in the order in which the sources first received a list. */
export type SourceLists = ReadonlyMap<string, readonly StatementItem[]>;

export interface ProfileDataState {
  assets: SourceLists;
  liabilities: SourceLists;
}

export const EMPTY_PROFILE_DATA: ProfileDataState = { assets: new Map(), liabilities: new Map() };

function sameItem(a: StatementItem, b: StatementItem): boolean {
  return (
    a.id === b.id &&
    a.category === b.category &&
    a.name === b.name &&
    a.description === b.description &&
    a.value === b.value &&
    a.source === b.source
  );
}

/** Replaces a source's list; an equal list (item by item) leaves `lists` itself unchanged. */
export function setSource(lists: SourceLists, source: string, items: readonly Omit<StatementItem, 'source'>[] | readonly StatementItem[]): SourceLists {
  const tagged = items.map((item) => ({ ...item, source }));
  const current = lists.get(source);
  if (current && current.length === tagged.length && current.every((item, i) => sameItem(item, tagged[i]))) {
    return lists;
  }
  const next = new Map(lists);
  next.set(source, tagged);
  return next;
}

export function randomId(): string {
  return Math.random().toString(36).slice(2, 11);
}

export function addManual(lists: SourceLists, source: string, item: Omit<StatementItem, 'source' | 'id'> & { id?: string }): SourceLists {
  const entry: StatementItem = { ...item, id: item.id ? item.id : randomId(), source };
  const next = new Map(lists);
  next.set(source, [...(lists.get(source) ?? []), entry]);
  return next;
}

/** Removes the item with that id; an empty list drops the source; an unknown id changes nothing. */
export function removeManual(lists: SourceLists, source: string, id: string): SourceLists {
  const current = lists.get(source);
  if (!current || !current.some((item) => item.id === id)) return lists;
  const next = new Map(lists);
  const remaining = current.filter((item) => item.id !== id);
  if (remaining.length === 0) next.delete(source);
  else next.set(source, remaining);
  return next;
}

export function joined(lists: SourceLists): StatementItem[] {
  return [...lists.values()].flat();
}
