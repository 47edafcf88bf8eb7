import { createContext, useContext, type ReactNode } from 'react';
import type { Profile } from './formControls';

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

export interface EditorEvents {
  /** Reports an edit that fires no input or change event (a list item added or removed by a button). */
  markEdited(): void;
  /** Whether the editor is writing loaded values into the controls right now. */
  isHydrating(): boolean;
}

const EditorEventsContext = createContext<EditorEvents>({ markEdited: () => {}, isHydrating: () => false });

export function EditorEventsProvider({ value, children }: { value: EditorEvents; children: ReactNode }) {
  return <EditorEventsContext.Provider value={value}>{children}</EditorEventsContext.Provider>;
}

export function useEditorEvents(): EditorEvents {
  return useContext(EditorEventsContext);
}
