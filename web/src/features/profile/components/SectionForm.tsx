// One catalogue panel outside the editor, over values it is given: the
// viewer of a shared section shows the section's fields in the form that
// the owner's editor uses.
import { forwardRef, useEffect, useImperativeHandle, useRef, useState } from 'react';
import { applyValues } from '../model/applyValues';
import { CATALOGUE } from '../model/catalogue/registry';
import { PanelHostContext, type PanelHost } from './panel/panelHost';
import { HeadingLevel } from './panel/headings';
import { PanelView } from './panel/PanelView';
import { EditorEventsProvider, NO_EDITOR_EVENTS, EditorSnapshotProvider, type EditorEvents } from './EditorSnapshot';
import { AUTO_KEY_PREFIX, collectProfile, type Profile } from '../model/formControls';
import type { EditorView } from '../model/sections';

const DETACHED: PanelHost = { detached: true };

const EMPTY: Profile = Object.freeze({}) as Profile;

/** Whether the catalogue has a form for this view. */
export function hasSectionForm(view: EditorView): boolean {
  return CATALOGUE[view] !== undefined;
}

export interface SectionFormHandle {
  /** The values the form's named controls hold now, read as the editor reads them. */
  collect(): Profile;
}

export interface SectionFormProps {
  view: EditorView;
  /** The values shown; a new object writes them into the controls again. */
  values: Profile;
  /** The level of the panel's title (below the title of the dialog that shows it). */
  headingLevel?: number;
}

/** The catalogue's form for one view, filled with the given values. */
export const SectionForm = forwardRef<SectionFormHandle, SectionFormProps>(function SectionForm({ view, values, headingLevel = 3 }, ref) {
  const container = useRef<HTMLDivElement | null>(null);
  const writing = useRef(0);
  const [events] = useState<EditorEvents>(() => ({ ...NO_EDITOR_EVENTS, isHydrating: () => writing.current > 0 }));
  const spec = CATALOGUE[view];
  // The panel mounts empty and then receives the values, as in the editor,
  // whose panels are there before the stored profile arrives: a list sizes
  // itself from the values when they come (at mount it keeps its own start).
  const [snapshot, setSnapshot] = useState<Profile>(EMPTY);
  useEffect(() => setSnapshot(values), [values]);

  useImperativeHandle(ref, () => ({
    collect: () => {
      const collected = collectProfile(container.current);
      for (const key of Object.keys(collected)) if (key.startsWith(AUTO_KEY_PREFIX)) delete collected[key];
      return collected;
    },
  }));

  // Once the form shows them, the values go into its controls as the editor
  // writes a loaded profile: counts and answers first, then the fields.
  useEffect(() => {
    const element = container.current;
    if (!element || snapshot !== values) return;
    let live = true;
    void applyValues(element, values, {
      stale: () => !live || !element.isConnected,
      write: (batch) => {
        writing.current += 1;
        try {
          batch();
        } finally {
          writing.current -= 1;
        }
      },
    });
    return () => {
      live = false;
    };
  }, [snapshot, values]);

  if (!spec) return null;
  return (
    <PanelHostContext.Provider value={DETACHED}>
      <EditorSnapshotProvider value={snapshot}>
        <EditorEventsProvider value={events}>
          <div ref={container}>
            <HeadingLevel level={headingLevel}>
              <PanelView spec={spec} />
            </HeadingLevel>
          </div>
        </EditorEventsProvider>
      </EditorSnapshotProvider>
    </PanelHostContext.Provider>
  );
});
