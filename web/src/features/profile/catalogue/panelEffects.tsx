// Two small pieces that a panel runs beside its controls: the statement
// entries it publishes and the radio buttons it sets again after its answers
// change.
import { useEffect, type RefObject } from 'react';
import { useProfileData } from '@/features/profile-data';
import { collectProfile } from '../formControls';
import type { Answers } from './answers';
import type { StatementSpec } from './types';

/**
 * Publishes the panel's statement entries: when it mounts and whenever its
 * values or its lists change (an edit, an item added or removed, a group
 * shown or hidden). The entries are computed from the values the panel's
 * controls hold, read as the editor would save them. A leaf of its own, so
 * that a new list in the statement context re-renders only this piece.
 */
export function StatementPublisher({ panel, spec }: { panel: RefObject<HTMLElement | null>; spec: StatementSpec }) {
  const { setAssetSource, setLiabilitySource } = useProfileData();
  useEffect(() => {
    const element = panel.current;
    if (!element) return;
    const publish = spec.side === 'assets' ? setAssetSource : setLiabilitySource;
    let scheduled: ReturnType<typeof setTimeout> | null = null;
    const run = () => {
      scheduled = null;
      // The panel's controls all bear names, so collecting them gives no
      // control an automatic key.
      publish(spec.source, spec.entries(collectProfile(element)));
    };
    const schedule = () => {
      if (scheduled === null) scheduled = setTimeout(run, 0);
    };
    run();
    element.addEventListener('input', schedule);
    element.addEventListener('change', schedule);
    const observer = new MutationObserver(schedule);
    observer.observe(element, { childList: true, subtree: true });
    return () => {
      if (scheduled !== null) clearTimeout(scheduled);
      element.removeEventListener('input', schedule);
      element.removeEventListener('change', schedule);
      observer.disconnect();
    };
  }, [panel, spec, setAssetSource, setLiabilitySource]);
  return null;
}

/**
 * On the next turn after every change of the answers, every radio button of
 * the page whose name begins with `prefix` is checked exactly when its value
 * is the panel's answer for its name.
 */
export function RadioResync({ prefix, answers }: { prefix: string; answers: Answers }) {
  useEffect(() => {
    const timer = setTimeout(() => {
      for (const radio of document.querySelectorAll<HTMLInputElement>('input[type="radio"]')) {
        if (radio.name.startsWith(prefix)) radio.checked = radio.value === (answers[radio.name] ?? '');
      }
    }, 0);
    return () => clearTimeout(timer);
  }, [prefix, answers]);
  return null;
}
