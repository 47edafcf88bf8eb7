// Where a panel takes its values from: the editor's snapshot (prepared when
// the panel reads stored items under other indices), or one read of the
// stored profile when the panel mounts (never outside the editor): the
// editor's own read made just before it made the panels, else a read of the
// panel's own.
import { useEffect, useMemo, useRef, useState } from 'react';
import { errorText } from '@/lib/errors';
import { loadProfileResult } from '@/features/profile-store';
import { useEditorSnapshot, useOpeningRead } from '../EditorSnapshot';
import type { Profile } from '../../model/formControls';
import { usePanelHost } from './panelHost';
import type { PanelSpec } from '../../model/catalogue/types';

export { SELF_HYDRATED_ATTRIBUTE } from '../../model/formControls';

const EMPTY: Readonly<Profile> = Object.freeze({});

/**
 * The profile that the panel's controls, answers and lists read. A panel
 * with the source 'mount-read' reads the stored profile once when it mounts
 * and never follows the editor's snapshot afterwards. When that read fails
 * it takes the profile that the editor loaded instead: an empty panel would
 * otherwise remove every stored item of its lists at the next save.
 */
export function usePanelSnapshot(spec: PanelSpec): Readonly<Profile> {
  const editorSnapshot = useEditorSnapshot();
  // Detached (the viewer of a shared section), a panel shows only the values it is given.
  const { detached } = usePanelHost();
  const ownRead = spec.source === 'mount-read' && !detached;
  const prepare = spec.prepare;
  // The editor has read the stored profile just before making its panels:
  // that read is this panel's read at mount.
  const opening = useOpeningRead();
  const [read, setRead] = useState<{ state: 'pending' | 'done' | 'failed'; profile: Readonly<Profile> }>(() =>
    ownRead && opening
      ? { state: 'done', profile: opening.profile ? (prepare ? prepare(opening.profile as Profile) : opening.profile) : EMPTY }
      : { state: 'pending', profile: EMPTY },
  );
  const readAtMount = useRef(read.state === 'done');

  useEffect(() => {
    if (!ownRead || readAtMount.current) return;
    let live = true;
    void loadProfileResult().then(
      (result) => {
        if (!live) return;
        if (!result.ok) {
          console.error('The panel could not read the stored profile; it takes the one the editor loaded:', result.error);
          setRead({ state: 'failed', profile: EMPTY });
        } else if (result.profile) {
          setRead({ state: 'done', profile: prepare ? prepare(result.profile) : result.profile });
        } else {
          setRead({ state: 'done', profile: EMPTY });
        }
      },
      (error: unknown) => {
        if (!live) return;
        console.error('The panel could not read the stored profile; it takes the one the editor loaded:', errorText(error));
        setRead({ state: 'failed', profile: EMPTY });
      },
    );
    return () => {
      live = false;
    };
  }, [ownRead, prepare]);

  // After a failed read: the first profile the editor loads, once.
  // Kept for good in the render that first sees it, so that a panel whose
  // read failed never saves empty lists over the stored items.
  /* eslint-disable react-hooks/refs -- see above */
  const fallback = useRef<Readonly<Profile> | null>(null);
  if (ownRead && read.state === 'failed' && fallback.current === null && Object.keys(editorSnapshot).length > 0) {
    fallback.current = prepare ? prepare(editorSnapshot) : editorSnapshot;
  }

  const prepared = useMemo(
    () => (ownRead || !prepare ? editorSnapshot : prepare(editorSnapshot)),
    [ownRead, prepare, editorSnapshot],
  );
  if (!ownRead) return prepared;
  return read.state === 'failed' ? (fallback.current ?? EMPTY) : read.profile;
  /* eslint-enable react-hooks/refs */
}
