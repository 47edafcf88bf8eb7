import { useEffect } from 'react';
import { appearanceChanges, applyClassChanges, readStoredSettings } from '@/features/settings';

/** Applies the stored appearance settings to the root element once, when the layout mounts. */
export function AppearanceApplier() {
  useEffect(() => {
    applyClassChanges(document.documentElement, appearanceChanges(readStoredSettings()));
  }, []);
  return null;
}
