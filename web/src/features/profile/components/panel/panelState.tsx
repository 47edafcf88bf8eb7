import { createContext, useCallback, useContext, useEffect, useMemo, useReducer, useRef, useState, type ReactNode } from 'react';
import { useEditorSnapshot } from '../EditorSnapshot';
import { answerFromSnapshot, countFromSnapshot, removeListItem, type Answers } from '../../model/answers';

type Action = { type: 'set'; key: string; value: string } | { type: 'remove'; path: string; index: number } | { type: 'refresh' };

function reducer(state: Answers, action: Action): Answers {
  if (action.type === 'set') {
    return state[action.key] === action.value ? state : { ...state, [action.key]: action.value };
  }
  if (action.type === 'refresh') return { ...state };
  return removeListItem(state, action.path, action.index);
}

/**
 * A panel's first answers: the values that its controls take from the
 * snapshot as they are first made, each seeded by its control while the
 * panel renders the first time (so that the groups an answer shows and the
 * items of a list are made in that same pass). An element that looked an
 * answer up before its control seeded it has rendered without it: then
 * `stale` is set, and the panel renders once more.
 */
function firstAnswers() {
  const values: Record<string, string> = {};
  const lookedUp = new Set<string>();
  let stale = false;
  const answers: Answers = new Proxy(values, {
    get(target, key) {
      if (typeof key === 'string' && !(key in target)) lookedUp.add(key);
      return Reflect.get(target, key);
    },
  });
  let open = true;
  return {
    answers,
    seed(key: string, value: string) {
      if (!open || key in values) return;
      values[key] = value;
      if (lookedUp.has(key)) stale = true;
    },
    /** Ends the seeding (the first pass is committed); answers whether the panel must render again. */
    close(): boolean {
      open = false;
      return stale;
    },
  };
}

interface PanelAnswersValue {
  answers: Answers;
  setAnswer(key: string, value: string): void;
  /**
   * Gives an answer its first value while its control is being made, before
   * any effect runs (see `useAnswer`).
   */
  seedAnswer(key: string, value: string): void;
  removeItem(path: string, index: number): void;
  /**
   * The answers that hold a stored value their control cannot show (no
   * button offers it): carried through every save as they are, with the
   * stored values of what they hide.
   */
  carried: ReadonlySet<string>;
  setCarried(key: string, carried: boolean): void;
}

const PanelAnswersContext = createContext<PanelAnswersValue | null>(null);

/** The answers of one panel: the values that show or hide its groups and size its lists. */
export function PanelAnswersProvider({ children }: { children: ReactNode }) {
  // Seeding writes into the first answers only, while nothing but the first
  // pass has read them, and only the value that the control's effect sets a
  // moment later (which then changes nothing, so the panel does not render
  // again for it).
  const [first] = useState(firstAnswers);
  const [answers, dispatch] = useReducer(reducer, first.answers);
  const current = useRef<Answers>(answers);
  // eslint-disable-next-line react-hooks/refs -- seeding in the first render checks that no answer has been set since
  current.current = answers;
  const seedAnswer = useCallback(
    (key: string, value: string) => {
      if (current.current === first.answers) first.seed(key, value);
    },
    [first],
  );
  useEffect(() => {
    if (first.close()) dispatch({ type: 'refresh' });
  }, [first]);
  const setAnswer = useCallback((key: string, value: string) => dispatch({ type: 'set', key, value }), []);
  const removeItem = useCallback((path: string, index: number) => dispatch({ type: 'remove', path, index }), []);
  const [carried, setCarriedSet] = useState<ReadonlySet<string>>(() => new Set());
  const setCarried = useCallback(
    (key: string, held: boolean) =>
      setCarriedSet((current) => {
        if (current.has(key) === held) return current;
        const next = new Set(current);
        if (held) next.add(key);
        else next.delete(key);
        return next;
      }),
    [],
  );
  const value = useMemo(
    () => ({ answers, setAnswer, seedAnswer, removeItem, carried, setCarried }),
    [answers, setAnswer, seedAnswer, removeItem, carried, setCarried],
  );
  return <PanelAnswersContext.Provider value={value}>{children}</PanelAnswersContext.Provider>;
}

export function usePanelAnswers(): PanelAnswersValue {
  const value = useContext(PanelAnswersContext);
  if (!value) throw new Error('usePanelAnswers must be used within PanelAnswersProvider');
  return value;
}

export type AnswerKind = { kind: 'answer' } | { kind: 'count'; fallback: number | 'current' };

/**
 * Whether the controls below take their first values from the snapshot.
 * A list item that a person adds starts empty instead: the snapshot may
 * still hold the values of an item that was removed since.
 */
export const SeedFromSnapshotContext = createContext(true);

/**
 * One answer of the panel, taken from `EditorSnapshot` when the control
 * appears and whenever the snapshot changes. Only a new snapshot resets it:
 * a key that moves (its list item moved up) keeps the answer it holds.
 */
export function useAnswer(key: string, kind: AnswerKind): [string, (value: string) => void] {
  const snapshot = useEditorSnapshot();
  const seeded = useContext(SeedFromSnapshotContext);
  const { answers, setAnswer, seedAnswer } = usePanelAnswers();
  // The first render seeds the answer it shows, and the effect and setter
  // read the key and answers of the last render (an item that moved up).
  /* eslint-disable react-hooks/refs -- see above */
  const latest = useRef({ key, kind, answers });
  latest.current = { key, kind, answers };
  const mounted = useRef(false);
  // Until the effect below has set it, the answer is the one it will set:
  // the control, and what it shows (a group, its list's items), are made
  // with their stored values from the first render on.
  // (Asked without looking the answer up, which would count as a read of an answer not yet seeded.)
  const [first] = useState(() => answerOf(kind, seeded ? snapshot[key] : undefined, Object.hasOwn(answers, key) ? answers[key] : undefined));
  if (!mounted.current) seedAnswer(key, first);
  /* eslint-enable react-hooks/refs */

  useEffect(() => {
    const { key: current, kind: how, answers: now } = latest.current;
    const stored = mounted.current || seeded ? snapshot[current] : undefined;
    mounted.current = true;
    setAnswer(current, answerOf(how, stored, now[current]));
    // A new snapshot resets the answer; a new key (the item moved) does not.
    // Whether to seed matters for the first value only.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [snapshot, setAnswer]);

  const set = useCallback((value: string) => setAnswer(latest.current.key, value), [setAnswer]);
  // eslint-disable-next-line react-hooks/refs -- until the effect has set it, the answer is the seeded one
  return [mounted.current ? (answers[key] ?? '') : first, set];
}

function answerOf(kind: AnswerKind, stored: unknown, current: string | undefined): string {
  return kind.kind === 'count' ? countFromSnapshot(stored, kind.fallback, current) : answerFromSnapshot(stored);
}

/**
 * Calls `onEdit` for every input and change event that reaches the element,
 * whoever fired it: a person, or the editor writing a loaded value (React's
 * own change handler does not see the events that the editor fires on radio
 * buttons).
 */
export function useEditEvents<T extends HTMLElement>(onEdit: (event: Event) => void) {
  const ref = useRef<T | null>(null);
  const handler = useRef(onEdit);
  // eslint-disable-next-line react-hooks/refs -- the listener reads the onEdit of the last render
  handler.current = onEdit;
  useEffect(() => {
    const element = ref.current;
    if (!element) return;
    const listener = (event: Event) => handler.current(event);
    element.addEventListener('input', listener);
    element.addEventListener('change', listener);
    return () => {
      element.removeEventListener('input', listener);
      element.removeEventListener('change', listener);
    };
  }, []);
  return ref;
}
