import { createContext, useContext, type ReactNode } from 'react';
import type { Profile } from '../model/formControls';

const EMPTY: Readonly<Profile> = Object.freeze({});

const EditorSnapshotContext = createContext<Readonly<Profile>>(EMPTY);

/**
 * `EditorSnapshot`: the last profile that the editor loaded or saved. The
 * form panels take their answers, counts and list items from it; a new
 * object means a new load or save.
 */
export function EditorSnapshotProvider({ value, children }: { value: Readonly<Profile>; children: ReactNode }) {
  return <EditorSnapshotContext.Provider value={value}>{children}</EditorSnapshotContext.Provider>;
}

export function useEditorSnapshot(): Readonly<Profile> {
  return useContext(EditorSnapshotContext);
}

/** The stored profile as the editor read it just before it made its panels (null: nothing is stored). */
export interface OpeningRead {
  profile: Readonly<Profile> | null;
}

const OpeningReadContext = createContext<OpeningRead | null>(null);

/**
 * The editor's read of the stored profile made just before its panels; none
 * until a read has succeeded. A panel that reads the stored profile when it
 * mounts takes this one instead of reading again.
 */
export function OpeningReadProvider({ value, children }: { value: OpeningRead | null; children: ReactNode }) {
  return <OpeningReadContext.Provider value={value}>{children}</OpeningReadContext.Provider>;
}

export function useOpeningRead(): OpeningRead | null {
  return useContext(OpeningReadContext);
}

export interface EditorEvents {
  /** Reports an edit that fires no input or change event (a list item added or removed by a button). */
  markEdited(): void;
  /** Reports a change that stores nothing by itself (an empty list item added). */
  markChanged(): void;
  /** Runs work that every save waits for (stored files renamed to follow their list item). */
  hold<T>(task: () => Promise<T>): Promise<T>;
  /**
   * Saves at once the profile the form will hold after a change not yet on
   * screen (`change` of what it holds now); rejects when it was not stored.
   * Called inside `hold`.
   */
  saveAhead(change: (profile: Profile) => Profile): Promise<void>;
  /** Whether the editor is writing loaded values into the controls right now. */
  isHydrating(): boolean;
}

/** The events of a form outside the editor: nothing is saved, so nothing is reported. */
export const NO_EDITOR_EVENTS: EditorEvents = Object.freeze({
  markEdited: () => {},
  markChanged: () => {},
  hold: <T,>(task: () => Promise<T>) => task(),
  saveAhead: async () => {},
  isHydrating: () => false,
});

const EditorEventsContext = createContext<EditorEvents>(NO_EDITOR_EVENTS);

export function EditorEventsProvider({ value, children }: { value: EditorEvents; children: ReactNode }) {
  return <EditorEventsContext.Provider value={value}>{children}</EditorEventsContext.Provider>;
}

export function useEditorEvents(): EditorEvents {
  return useContext(EditorEventsContext);
}
