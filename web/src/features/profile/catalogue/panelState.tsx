import { createContext, useCallback, useContext, useEffect, useMemo, useReducer, useRef, useState, type ReactNode } from 'react';
import { useEditorSnapshot } from '../EditorSnapshot';
import { answerFromSnapshot, countFromSnapshot, removeListItem, type Answers } from './answers';

type Action = { type: 'set'; key: string; value: string } | { type: 'remove'; path: string; index: number };

function reducer(state: Answers, action: Action): Answers {
  if (action.type === 'set') {
    return state[action.key] === action.value ? state : { ...state, [action.key]: action.value };
  }
  return removeListItem(state, action.path, action.index);
}

interface PanelAnswersValue {
  answers: Answers;
  setAnswer(key: string, value: string): void;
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
  const [answers, dispatch] = useReducer(reducer, {});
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
    () => ({ answers, setAnswer, removeItem, carried, setCarried }),
    [answers, setAnswer, removeItem, carried, setCarried],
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
  const { answers, setAnswer } = usePanelAnswers();
  const latest = useRef({ key, kind, answers });
  latest.current = { key, kind, answers };
  const mounted = useRef(false);

  useEffect(() => {
    const { key: current, kind: how, answers: now } = latest.current;
    const stored = mounted.current || seeded ? snapshot[current] : undefined;
    mounted.current = true;
    const value = how.kind === 'count' ? countFromSnapshot(stored, how.fallback, now[current]) : answerFromSnapshot(stored);
    setAnswer(current, value);
    // A new snapshot resets the answer; a new key (the item moved) does not.
    // Whether to seed matters for the first value only.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [snapshot, setAnswer]);

  const set = useCallback((value: string) => setAnswer(latest.current.key, value), [setAnswer]);
  return [answers[key] ?? '', set];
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
