// Changes that take items out of a list whose items hold upload boxes keyed
// by their position: an item removed, items dropped by a lower count, or the
// whole list emptied by the person's answer that hides it. The stored
// documents must always carry the names that the stored profile's items
// expect, so such a change runs in this order, while every save waits:
// 1. the documents are renamed to follow their items (those of items that
//    go take a removed-item name, and stay in the documents view);
// 2. the profile as the form will hold it after the change is saved at once;
// 3. only then does the change show on screen.
// When the renames fail, nothing has changed. When the save fails, the
// renames are undone. Either way the list stays as it was and a toast says
// so. A load of the stored profile never renames anything: it only shows
// what is stored.
import { createContext, useCallback, useContext, useEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import { flushSync } from 'react-dom';
import { toast } from 'sonner';
import { errorText } from '@/lib/errors';
import { useEditorEvents, useEditorSnapshot, type EditorEvents } from '../EditorSnapshot';
import { afterCutting, isShown, renumberListItems, scopedKey, type Answers } from '../../model/answers';
import { BoxDocumentsContext, boxDocumentMoves, holdsBoxDocuments, type BoxDocumentMove, type MoveBoxDocuments } from '../../model/boxDocuments';
import type { Profile } from '../../model/formControls';
import type { ListSpec, ShowWhen } from '../../model/catalogue/types';
import type { Scope } from './controls';
import { usePanelAnswers } from './panelState';

export const DOCUMENTS_NOT_MOVED = 'The item could not be removed';

/** One condition that an element stands under, with the scope its local keys are read in. */
export interface Condition {
  when: readonly ShowWhen[];
  scope: string;
}

/** The conditions of every element around the current one. */
export const ConditionsContext = createContext<readonly Condition[]>([]);

const allShown = (conditions: readonly Condition[], answers: Answers) =>
  conditions.every((condition) => isShown(condition.when, answers, condition.scope));

export interface ItemChange {
  /** The documents that follow the change (computed only when they can follow). */
  moves(): BoxDocumentMove[];
  /** The profile as the form will hold it after the change, from what it holds now. */
  after(profile: Profile): Profile;
  /** Shows the change. */
  apply(): void;
  /** Called when the change does not happen (a control that already shows it shows the old state again). */
  kept?(): void;
}

/** A mounted list whose items hold upload boxes keyed by their position. */
interface ListEntry {
  spec: ListSpec;
  scope: Scope;
  conditions: readonly Condition[];
  length: number;
}

interface ItemChangesValue {
  /** Whether a change is under way (the panel's list buttons wait). */
  busy: boolean;
  run(change: ItemChange): void;
  /** Registers a list; answers the function that unregisters it. */
  register(entry: () => ListEntry): () => void;
  /** A person's answer: when it hides lists that hold documents, they are emptied as a change of their own. */
  chooseAnswer(key: string, value: string): void;
  /** The answer chosen whose change is under way: its control shows it (and waits) meanwhile. */
  pending: { key: string; value: string } | null;
  /**
   * The paths of the lists that the person's answer emptied since the last
   * snapshot: shown again, they start with empty items (the snapshot may
   * still hold what they held).
   */
  emptied: ReadonlySet<string>;
}

const ItemChangesContext = createContext<ItemChangesValue | null>(null);

const NONE: ReadonlySet<string> = new Set();

/** The profile without the list's items (and its count). */
function withoutList(profile: Profile, entry: ListEntry): Profile {
  const path = scopedKey(entry.scope.scope, entry.spec.path);
  const next = renumberListItems(profile, path, afterCutting(0));
  if (entry.spec.kind === 'list') delete next[scopedKey(entry.scope.scope, entry.spec.countKey)];
  return next;
}

/**
 * Renames the documents, then saves the profile after the change; answers
 * whether both happened. On a failure everything that can be is put back
 * and a toast says what happened.
 */
async function carryOut(change: ItemChange, moves: readonly BoxDocumentMove[], moveDocuments: MoveBoxDocuments, events: EditorEvents): Promise<boolean> {
  let undo: () => Promise<void>;
  try {
    undo = await moveDocuments(moves);
  } catch (error) {
    console.error('The documents of the list items could not follow them:', errorText(error));
    toast.error(DOCUMENTS_NOT_MOVED, {
      description: `Its documents could not be renamed to follow the items (${errorText(error)}). Nothing was changed; please try again.`,
    });
    return false;
  }
  try {
    await events.saveAhead(change.after);
    return true;
  } catch (error) {
    const reason = errorText(error);
    console.error('The profile could not be saved after the documents of the list items were renamed:', reason);
    try {
      await undo();
    } catch (undoError) {
      const folders = [...new Set(moves.map((move) => move.folder))].join(', ');
      console.error('The renamed documents could not take their names back:', errorText(undoError));
      toast.error(DOCUMENTS_NOT_MOVED, {
        description: `The profile could not be saved (${reason}), and the documents of this list could not take their names back (${errorText(undoError)}): they may need checking in Documents (${folders}).`,
      });
      return false;
    }
    toast.error(DOCUMENTS_NOT_MOVED, { description: `The profile could not be saved (${reason}). Nothing was changed; please try again.` });
    return false;
  }
}

/** The item changes of one panel, one at a time. Inside `PanelAnswersProvider`. */
export function ItemChangesProvider({ children }: { children: ReactNode }) {
  const moveDocuments = useContext(BoxDocumentsContext);
  const events = useEditorEvents();
  const snapshot = useEditorSnapshot();
  const { answers, setAnswer } = usePanelAnswers();
  const [busy, setBusy] = useState(false);
  const [pending, setPending] = useState<{ key: string; value: string } | null>(null);
  const running = useRef(false);
  const lists = useRef(new Set<() => ListEntry>());
  const latest = useRef(answers);
  useEffect(() => {
    latest.current = answers;
  }, [answers]);
  // The lists emptied, with the snapshot they were emptied under: a newer
  // snapshot holds what the lists hold now.
  const [emptiedUnder, setEmptied] = useState<{ snapshot: unknown; paths: ReadonlySet<string> }>(() => ({ snapshot, paths: NONE }));
  const emptied = emptiedUnder.snapshot === snapshot ? emptiedUnder.paths : NONE;
  const latestSnapshot = useRef(snapshot);
  useEffect(() => {
    latestSnapshot.current = snapshot;
  }, [snapshot]);

  const run = useCallback(
    (change: ItemChange) => {
      const moves = moveDocuments && !events.isHydrating() ? change.moves() : [];
      if (!moveDocuments || moves.length === 0) {
        change.apply();
        return;
      }
      // One change at a time: the second would rename what the first is renaming.
      if (running.current) {
        change.kept?.();
        return;
      }
      running.current = true;
      setBusy(true);
      void events.hold(async () => {
        let done: boolean;
        try {
          done = await carryOut(change, moves, moveDocuments, events);
        } finally {
          running.current = false;
          setBusy(false);
        }
        if (done) flushSync(change.apply);
        else change.kept?.();
      });
    },
    [moveDocuments, events],
  );

  const register = useCallback((entry: () => ListEntry) => {
    lists.current.add(entry);
    return () => void lists.current.delete(entry);
  }, []);

  const chooseAnswer = useCallback(
    (key: string, value: string) => {
      const now = latest.current;
      const next = { ...now, [key]: value };
      const hidden = [...lists.current]
        .map((entry) => entry())
        .filter((entry) => entry.length > 0 && allShown(entry.conditions, now) && !allShown(entry.conditions, next));
      if (hidden.length === 0 || !moveDocuments || events.isHydrating()) {
        setAnswer(key, value);
        return;
      }
      // The same choice reaches here once per event it fires: it runs once.
      if (running.current) return;
      setPending({ key, value });
      run({
        moves: () => hidden.flatMap((entry) => boxDocumentMoves(entry.spec, entry.scope.indices, entry.length, afterCutting(0))),
        after: (profile) => ({ ...hidden.reduce(withoutList, profile), [key]: value }),
        apply: () => {
          setPending(null);
          setAnswer(key, value);
          const paths = hidden.map((entry) => scopedKey(entry.scope.scope, entry.spec.path));
          setEmptied((current) => {
            const under = latestSnapshot.current;
            return { snapshot: under, paths: new Set([...(current.snapshot === under ? current.paths : []), ...paths]) };
          });
          events.markEdited();
        },
        kept: () => setPending(null),
      });
    },
    [moveDocuments, events, run, setAnswer],
  );

  const value = useMemo(
    () => ({ busy, run, register, chooseAnswer, pending, emptied }),
    [busy, run, register, chooseAnswer, pending, emptied],
  );
  return <ItemChangesContext.Provider value={value}>{children}</ItemChangesContext.Provider>;
}

/** The item changes of the panel around. */
export function useItemChanges(): ItemChangesValue {
  const value = useContext(ItemChangesContext);
  if (!value) throw new Error('useItemChanges must be used within ItemChangesProvider');
  return value;
}

/**
 * The person's choice of an answer, through the panel's item changes: the
 * function that chooses, what the control shows (the choice whose change is
 * under way, else the answer) and whether it waits for that change.
 */
export function useChosenAnswer(key: string, answer: string): { choose(value: string): void; shown: string; waiting: boolean } {
  const { chooseAnswer, pending } = useItemChanges();
  const waiting = pending !== null && pending.key === key;
  return { choose: (value) => chooseAnswer(key, value), shown: waiting ? pending.value : answer, waiting };
}

/**
 * Registers a list whose items hold upload boxes keyed by their position,
 * so that an answer that hides it empties it as a change of its own.
 */
export function useListDocuments(spec: ListSpec, scope: Scope, length: number): void {
  const { register } = useItemChanges();
  const conditions = useContext(ConditionsContext);
  const holds = useMemo(() => holdsBoxDocuments(spec), [spec]);
  const entry = useRef<ListEntry>({ spec, scope, conditions, length });
  // The entry of the last render: the list's length, its scope (an enclosing item that moved) and its conditions.
  useEffect(() => {
    entry.current = { spec, scope, conditions, length };
  });
  useEffect(() => {
    if (!holds) return;
    return register(() => entry.current);
  }, [holds, register]);
}
