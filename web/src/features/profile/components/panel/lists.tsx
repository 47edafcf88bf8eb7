// The lists of a catalogue panel: a list sized by a count drop-down, and a
// list without a count key that the panel keeps in memory and rebuilds from
// the snapshot. Both keep a stable identity per item, so that an item keeps
// its controls (and what was typed into them) when one before it is removed.
import { createContext, useContext, useEffect, useId, useMemo, useReducer, useRef, type ReactNode, type Ref } from 'react';
import { Button } from '@/components/ui/button';
import { Label } from '@/components/ui/input';
import { cn } from '@/lib/utils';
import { useEditorEvents, useEditorSnapshot } from '../EditorSnapshot';
import { parseCount } from '../../model/parseCount';
import { collectProfile } from '../../model/formControls';
import {
  afterCutting,
  afterRemoving,
  countChoices,
  filledItems,
  isShown,
  itemFieldKeys,
  rebuiltLength,
  renumberListItems,
  scopedKey,
  textFor,
} from '../../model/answers';
import { boxDocumentMoves } from '../../model/boxDocuments';
import { SELECT_CLASS, type Scope } from './controls';
import { Heading, Subheadings } from './headings';
import { LIST_ITEM_ATTRIBUTE, useListFocus } from './listFocus';
import { useItemChanges, useListDocuments } from './itemChanges';
import { SELF_HYDRATED_ATTRIBUTE } from './panelSource';
import { SeedFromSnapshotContext, useAnswer, useEditEvents, usePanelAnswers } from './panelState';
import type { CollectedListSpec, CountListSpec, ElementSpec, ListSpec } from '../../model/catalogue/types';

/** Whether the whole panel takes its values from itself (see `PanelSpec.source`). */
export const SelfHydratedPanelContext = createContext(false);

export type RenderItems = (elements: readonly ElementSpec[], scope: Scope) => ReactNode;

/** The accessible name of the item around the current one, if any. */
const ItemNameContext = createContext<string | undefined>(undefined);

let nextItemId = 0;

interface ListItem {
  id: string;
  /** Whether its controls start with the snapshot's values (false for an item a person added). */
  seeded: boolean;
}

/**
 * The items' identities for a length. Items padded on start with the
 * snapshot's values only when `seedPadding` says so; a new `generation`
 * replaces every identity, so that every control starts again from the
 * snapshot (a list whose stored items move to other indices).
 */
function useItemIdentities(length: number, seedPadding: boolean, generation: number): ListItem[] {
  // The identities change in the render that changes the length or the
  // generation, so that no control is made with an item's old identity (and
  // the values it held) beside a new count or snapshot.
  /* eslint-disable react-hooks/refs, react-hooks/globals -- see above */
  const items = useRef<ListItem[]>([]);
  const seenGeneration = useRef(generation);
  if (seenGeneration.current !== generation) {
    seenGeneration.current = generation;
    items.current = [];
  }
  while (items.current.length < length) items.current.push({ id: `item-${(nextItemId += 1)}`, seeded: seedPadding });
  if (items.current.length > length) items.current.length = length;
  return items.current;
  /* eslint-enable react-hooks/refs, react-hooks/globals */
}

function ItemFrame({
  spec,
  scope,
  index,
  seeded,
  busy,
  onRemove,
  renderItems,
}: {
  spec: ListSpec;
  scope: Scope;
  index: number;
  seeded: boolean;
  busy: boolean;
  onRemove(): void;
  renderItems: RenderItems;
}) {
  const { answers } = usePanelAnswers();
  const path = scopedKey(scope.scope, spec.path);
  const number = index + (spec.numberFrom ?? 1);
  const itemScope = { scope: `${path}.${index}`, indices: [...scope.indices, index], number };
  const titleText = textFor(spec.itemTitle, answers, itemScope.scope);
  const title =
    titleText === undefined ? undefined : typeof spec.itemTitle === 'string' ? `${titleText}${number}` : `${titleText} ${number}`;
  const fixed = spec.kind === 'collected' ? (spec.fixed ?? 0) : 0;
  // Within an item, a nested item's section names both ("Trustee 1 of Trust 2"), so that names of sections stay unique on the page.
  const enclosing = useContext(ItemNameContext);
  const within = enclosing ? ` of ${enclosing}` : '';
  const name = title === undefined ? undefined : `${title}${within}`;
  // "Remove" names its item after its own words: "Remove Advisor 2", "Remove Director 3 of Company 1", "Remove Asset 2 of Business Trust 1".
  const removeLabel = spec.removeLabel ?? '';
  const own = title ?? (spec.itemName && !removeLabel.endsWith(spec.itemName) ? `${spec.itemName} ${number}` : `${number}`);
  const removeName = `${removeLabel} ${own}${within}`;
  const remove = spec.removeLabel && index >= fixed && (
    <Button variant="ghost" size="sm" aria-label={removeName} onClick={onRemove} disabled={busy}>
      {spec.removeLabel}
    </Button>
  );
  const fields = (
    <SeedFromSnapshotContext.Provider value={seeded}>{renderItems(spec.item, itemScope)}</SeedFromSnapshotContext.Provider>
  );
  const item = { [LIST_ITEM_ATTRIBUTE]: '' };
  if (title === undefined) {
    return (
      <div className="flex flex-col gap-3 rounded-lg border border-dashed p-3 md:flex-row md:items-end" {...item}>
        <div className="grid flex-1 grid-cols-1 gap-4 md:grid-cols-3">{fields}</div>
        {remove}
      </div>
    );
  }
  return (
    <section className="flex flex-col gap-4 rounded-lg border border-dashed p-4" aria-label={name} {...item}>
      <header className="flex items-center justify-between gap-2">
        <Heading className="font-medium">{title}</Heading>
        {remove}
      </header>
      <div className="grid grid-cols-1 gap-4 md:grid-cols-2">
        <ItemNameContext.Provider value={name}>
          <Subheadings>{fields}</Subheadings>
        </ItemNameContext.Provider>
      </div>
    </section>
  );
}

function Items({
  items,
  spec,
  scope,
  busy,
  onRemove,
  renderItems,
}: {
  items: readonly ListItem[];
  spec: ListSpec;
  scope: Scope;
  busy: boolean;
  onRemove(index: number): void;
  renderItems: RenderItems;
}) {
  return items.map((item, index) => (
    <ItemFrame
      key={item.id}
      spec={spec}
      scope={scope}
      index={index}
      seeded={item.seeded}
      busy={busy}
      onRemove={() => onRemove(index)}
      renderItems={renderItems}
    />
  ));
}

function AddButton({
  spec,
  length,
  busy,
  onAdd,
  buttonRef,
}: {
  spec: ListSpec;
  length: number;
  busy: boolean;
  onAdd(): void;
  buttonRef?: Ref<HTMLButtonElement>;
}) {
  const noteId = useId();
  if (!spec.addLabel) return null;
  const full = spec.max !== undefined && length >= spec.max;
  return (
    <div className="flex flex-wrap items-center gap-3">
      <Button ref={buttonRef} variant="outline" onClick={onAdd} disabled={full || busy} aria-describedby={full && spec.maxNote ? noteId : undefined}>
        {spec.addLabel}
      </Button>
      {full && spec.maxNote && (
        <p id={noteId} className="text-xs text-muted-foreground">
          {spec.maxNote}
        </p>
      )}
    </div>
  );
}

/** A list sized by its count drop-down. */
export function CountListView({ spec, scope, renderItems }: { spec: CountListSpec; scope: Scope; renderItems: RenderItems }) {
  const id = useId();
  const path = scopedKey(scope.scope, spec.path);
  const countKey = scopedKey(scope.scope, spec.countKey);
  const [countText, setCount] = useAnswer(countKey, { kind: 'count', fallback: spec.countFallback });
  const { removeItem } = usePanelAnswers();
  const events = useEditorEvents();
  const snapshot = useEditorSnapshot();
  const selfHydrated = useContext(SelfHydratedPanelContext);
  // Inside an item a person added, or in a list shown again after an answer emptied it, items start empty.
  const seeded = useContext(SeedFromSnapshotContext);
  const count = Math.max(0, parseCount(countText, 0));
  const grownByPerson = useRef(false);
  // A panel that reads stored items under other indices starts every item
  // again from its snapshot when that changes.
  const generation = useGeneration(selfHydrated ? snapshot : null);
  // Whether the person grew the list is read and cleared by the render that
  // makes the new items: they start empty, not from the snapshot.
  /* eslint-disable react-hooks/refs -- see above */
  const items = useItemIdentities(count, seeded && !grownByPerson.current, generation);
  grownByPerson.current = false;
  /* eslint-enable react-hooks/refs */
  const shownCount = String(count);
  const listRef = useRef<HTMLDivElement | null>(null);
  const addRef = useRef<HTMLButtonElement | null>(null);

  const changes = useItemChanges();
  useListDocuments(spec, scope, count);
  const select = useRef<HTMLSelectElement | null>(null);
  const choose = (value: string) => {
    const next = Math.max(0, parseCount(value, 0));
    if (!events.isHydrating() && next > count) grownByPerson.current = true;
    // Items dropped by a lower count take their documents with them first;
    // the drop-down shows the count it had until they have.
    changes.run({
      moves: () => boxDocumentMoves(spec, scope.indices, count, afterCutting(next)),
      after: (profile) => ({ ...renumberListItems(profile, path, afterCutting(next)), [countKey]: String(next) }),
      apply: () => setCount(value),
      kept: () => {
        if (select.current) select.current.value = shownCount;
      },
    });
  };
  const ref = useEditEvents<HTMLSelectElement>((event) => {
    const target = event.currentTarget as HTMLSelectElement;
    if (target.selectedIndex >= 0) choose(target.value);
  });
  const attach = (element: HTMLSelectElement | null) => {
    select.current = element;
    ref.current = element;
  };
  // With no item left there is no add button either: the count takes the focus.
  const focus = useListFocus(listRef, () => addRef.current ?? select.current);

  const remove = (index: number) =>
    changes.run({
      moves: () => boxDocumentMoves(spec, scope.indices, count, afterRemoving(index)),
      after: (profile) => ({ ...renumberListItems(profile, path, afterRemoving(index)), [countKey]: String(count - 1) }),
      apply: () => {
        items.splice(index, 1);
        removeItem(path, index);
        setCount(String(count - 1));
        events.markEdited();
        focus.removed(index);
      },
    });

  const add = () => {
    if (spec.max !== undefined && count >= spec.max) return;
    grownByPerson.current = true;
    setCount(String(count + 1));
    events.markEdited();
    focus.added();
  };

  return (
    <div ref={listRef} className="flex flex-col gap-4 md:col-span-2">
      <div className="flex flex-col gap-2">
        <Label htmlFor={id}>{spec.countLabel}</Label>
        <select
          ref={attach}
          id={id}
          name={countKey}
          value={shownCount}
          disabled={changes.busy}
          onChange={(event) => choose(event.target.value)}
          className={cn(SELECT_CLASS, 'md:w-1/2')}
        >
          {countChoices(spec.countOptions, shownCount).map((choice) => (
            <option key={choice} value={choice}>
              {choice}
            </option>
          ))}
        </select>
      </div>
      <Items items={items} spec={spec} scope={scope} busy={changes.busy} onRemove={remove} renderItems={renderItems} />
      {count > 0 && <AddButton spec={spec} length={count} busy={changes.busy} onAdd={add} buttonRef={addRef} />}
    </div>
  );
}

function isHiddenIn(snapshot: Readonly<Record<string, unknown>>, spec: CollectedListSpec, scope: string): boolean {
  return spec.clearWhenHidden === true && !isShown(spec.when, snapshot as Record<string, string>, scope);
}

/** A list's length rebuilt from a snapshot by its rule (0 while the snapshot hides a list emptied when hidden); null keeps it. */
function lengthFrom(
  snapshot: Readonly<Record<string, unknown>>,
  spec: CollectedListSpec,
  path: string,
  scope: string,
  fields: readonly string[],
): number | null {
  return isHiddenIn(snapshot, spec, scope) ? 0 : rebuiltLength(snapshot, path, spec.rebuild, fields);
}

const sameItems = (a: readonly string[], b: readonly string[]) => a.length === b.length && a.every((item, index) => item === b[index]);

/**
 * The length of a list made from a snapshot, as rebuilding it from that
 * snapshot would leave it: the items it starts with show the snapshot's
 * values, so when every stored item that holds anything falls among them
 * the list keeps its start.
 */
function lengthAtMount(
  snapshot: Readonly<Record<string, unknown>>,
  spec: CollectedListSpec,
  path: string,
  scope: string,
  fields: readonly string[],
): number {
  const fixed = spec.fixed ?? 0;
  const start = Math.max(spec.initial ?? 0, fixed);
  const length = lengthFrom(snapshot, spec, path, scope, fields);
  if (length === null) return start;
  if (!isHiddenIn(snapshot, spec, scope)) {
    const { limit } = spec.rebuild;
    if (sameItems(filledItems(snapshot, path, fields, Math.min(start, limit)), filledItems(snapshot, path, fields, limit))) return start;
  }
  return Math.max(length, fixed);
}

/** A number that goes up each time `source` changes (while it is not null). */
function useGeneration(source: unknown): number {
  // It goes up in the render that sees the new source, so that no item is
  // made with its old identity against it.
  /* eslint-disable react-hooks/refs -- see above */
  const seen = useRef(source);
  const generation = useRef(0);
  if (source !== null && seen.current !== source) {
    seen.current = source;
    generation.current += 1;
  }
  return generation.current;
  /* eslint-enable react-hooks/refs */
}

interface CollectedState {
  length: number;
  /** Whether items padded on take the snapshot's values. */
  seedPadding: boolean;
  generation: number;
}

type CollectedAction =
  | { type: 'rebuild'; length: number; regenerate: boolean }
  | { type: 'add' }
  | { type: 'remove' }
  | { type: 'clear' }
  | { type: 'atLeast'; length: number };

function collectedReducer(state: CollectedState, action: CollectedAction): CollectedState {
  switch (action.type) {
    case 'rebuild':
      return { length: action.length, seedPadding: true, generation: state.generation + (action.regenerate ? 1 : 0) };
    case 'add':
      return { ...state, length: state.length + 1, seedPadding: false };
    case 'remove':
      return { ...state, length: Math.max(0, state.length - 1) };
    case 'clear':
      return state.length === 0 ? state : { ...state, length: 0 };
    case 'atLeast':
      return state.length >= action.length ? state : { ...state, length: action.length, seedPadding: false };
    default:
      return state;
  }
}

/**
 * A list without a count key: rebuilt from the snapshot by its rule
 * whenever the snapshot changes, grown by its add button and shrunk by
 * "Remove". Adding an empty item is not an edit of its own (it stores
 * nothing yet); removing one is, since the items behind it move down.
 */
export function CollectedListView({
  spec,
  scope,
  shown,
  renderItems,
}: {
  spec: CollectedListSpec;
  scope: Scope;
  shown: boolean;
  renderItems: RenderItems;
}) {
  const snapshot = useEditorSnapshot();
  const seeded = useContext(SeedFromSnapshotContext);
  const selfHydrated = useContext(SelfHydratedPanelContext) || spec.rebuild.selfHydrated === true;
  const { removeItem } = usePanelAnswers();
  const events = useEditorEvents();
  const path = scopedKey(scope.scope, spec.path);
  const fields = useMemo(() => itemFieldKeys(spec.item), [spec.item]);
  const fixed = spec.fixed ?? 0;
  // The first items of a list in an item a person added start empty, like
  // the item; a list seeded from the snapshot is made at its rebuilt length.
  const [state, dispatch] = useReducer(collectedReducer, undefined, () => ({
    length: seeded ? lengthAtMount(snapshot, spec, path, scope.scope, fields) : Math.max(spec.initial ?? 0, fixed),
    seedPadding: seeded,
    generation: 0,
  }));
  const latest = useRef({ path, scope: scope.scope, spec, fields, seeded, selfHydrated });
  // eslint-disable-next-line react-hooks/refs -- the effect on a new snapshot reads the props of the render that brought it
  latest.current = { path, scope: scope.scope, spec, fields, seeded, selfHydrated };
  const mounted = useRef(false);
  const container = useRef<HTMLDivElement | null>(null);
  const addRef = useRef<HTMLButtonElement | null>(null);
  const focus = useListFocus(container, () => addRef.current);

  // Rebuilt whenever the snapshot changes; a list that appeared in an item
  // a person added starts as it is, and one made from this snapshot already
  // is as it. A snapshot whose filled items the list already shows (the
  // profile the editor has just saved from it) leaves it as it is, so that
  // an item added a moment ago and still empty stays.
  useEffect(() => {
    const now = latest.current;
    const first = !mounted.current;
    mounted.current = true;
    if (first) return;
    const length = lengthFrom(snapshot, now.spec, now.path, now.scope, now.fields);
    if (length === null) return;
    const hiddenInSnapshot = length === 0 && isHiddenIn(snapshot, now.spec, now.scope);
    if (!hiddenInSnapshot && container.current) {
      const { limit } = now.spec.rebuild;
      if (sameItems(filledItems(collectProfile(container.current), now.path, now.fields, limit), filledItems(snapshot, now.path, now.fields, limit))) {
        return;
      }
    }
    dispatch({ type: 'rebuild', length: Math.max(length, now.spec.fixed ?? 0), regenerate: now.selfHydrated });
    // Only a new snapshot rebuilds; a new path (the enclosing item moved) does not.
  }, [snapshot]);

  // Hidden by its answer: emptied; shown: at least `minShown` items.
  useEffect(() => {
    if (!shown && spec.clearWhenHidden) dispatch({ type: 'clear' });
    else if (shown && spec.minShown) dispatch({ type: 'atLeast', length: spec.minShown });
  }, [shown, spec.clearWhenHidden, spec.minShown]);

  const items = useItemIdentities(state.length, state.seedPadding, state.generation);
  const changes = useItemChanges();
  useListDocuments(spec, scope, shown ? state.length : 0);
  if (!shown) return null;

  const remove = (index: number) => {
    if (index < fixed) return;
    changes.run({
      moves: () => boxDocumentMoves(spec, scope.indices, state.length, afterRemoving(index)),
      after: (profile) => renumberListItems(profile, path, afterRemoving(index)),
      apply: () => {
        items.splice(index, 1);
        removeItem(path, index);
        dispatch({ type: 'remove' });
        events.markEdited();
        focus.removed(index);
      },
    });
  };
  const add = () => {
    if (spec.max !== undefined && state.length >= spec.max) return;
    dispatch({ type: 'add' });
    // Nothing to store yet, but a save already under way is now older than the form.
    events.markChanged();
    focus.added();
  };

  return (
    <div
      ref={container}
      className="flex flex-col gap-4 md:col-span-2"
      {...(spec.rebuild.selfHydrated ? { [SELF_HYDRATED_ATTRIBUTE]: '' } : {})}
    >
      {spec.heading && (
        <div className="flex flex-wrap items-center justify-between gap-2">
          <Heading className="font-medium">{spec.heading}</Heading>
          <AddButton spec={spec} length={state.length} busy={changes.busy} onAdd={add} buttonRef={addRef} />
        </div>
      )}
      {spec.heading ? (
        <Subheadings>
          <Items items={items} spec={spec} scope={scope} busy={changes.busy} onRemove={remove} renderItems={renderItems} />
        </Subheadings>
      ) : (
        <Items items={items} spec={spec} scope={scope} busy={changes.busy} onRemove={remove} renderItems={renderItems} />
      )}
      {!spec.heading && <AddButton spec={spec} length={state.length} busy={changes.busy} onAdd={add} buttonRef={addRef} />}
    </div>
  );
}
