import { useCallback, useEffect, useRef, useState } from 'react';
import { useProfileData } from '@/features/profile-data';
import { loadProfileResult } from '@/features/profile-store';

export type StoredFigures = { state: 'loading' } | { state: 'ready' } | { state: 'failed'; error: string };

/**
 * Reads the stored profile once when the view opens and publishes every
 * statement source computed from it, so the figures are the profile's even
 * before the editor was opened on this page. A failed read changes no list
 * (what the forms published stays) and can be tried again.
 */
export function useStoredFigures(): StoredFigures & { retry(): void } {
  const { publishStored } = useProfileData();
  const [figures, setFigures] = useState<StoredFigures>({ state: 'loading' });
  const run = useRef(0);

  const load = useCallback(() => {
    const seq = ++run.current;
    setFigures({ state: 'loading' });
    void loadProfileResult().then((result) => {
      if (seq !== run.current) return;
      if (result.ok) {
        publishStored(result.profile ?? {});
        setFigures({ state: 'ready' });
      } else {
        console.error('The stored profile could not be read for the statement:', result.error);
        setFigures({ state: 'failed', error: result.error });
      }
    });
  }, [publishStored]);

  useEffect(() => {
    // eslint-disable-next-line react-hooks/set-state-in-effect -- the figures show their read under way at once, and the stored ones when it answers
    load();
    return () => {
      run.current += 1; // an answer after the view closed is dropped
    };
  }, [load]);

  return { ...figures, retry: load };
}
