// Two small pieces that a panel runs beside its controls: the statement
// entries it publishes and the radio buttons it sets again after its answers
// change.
import { useEffect, useRef, type RefObject } from 'react';
import { useProfileData } from '@/features/profile-data';
import { collectProfile } from '../../model/formControls';
import type { Answers } from '../../model/answers';
import type { StatementSpec } from '../../model/catalogue/types';

/**
 * Publishes the panel's statement entries: when it mounts and whenever its
 * values or its lists change (an edit, an item added or removed, a group
 * shown or hidden, a new snapshot that the panel's lists take their values
 * from). The entries are computed from the values the panel's controls
 * hold, read as the editor would save them. A leaf of its own, so that a new
 * list in the statement context re-renders only this piece.
 */
export function StatementPublisher({
  panel,
  spec,
  snapshot,
}: {
  panel: RefObject<HTMLElement | null>;
  spec: StatementSpec;
  snapshot?: unknown;
}) {
  const { setAssetSource, setLiabilitySource } = useProfileData();
  const again = useRef<() => void>(() => {});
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
    again.current = schedule;
    element.addEventListener('input', schedule);
    element.addEventListener('change', schedule);
    const observer = new MutationObserver(schedule);
    // Values a panel sets itself (a card's fields, a pick list's hidden input) show in the value attribute.
    observer.observe(element, { childList: true, subtree: true, attributes: true, attributeFilter: ['value'] });
    return () => {
      if (scheduled !== null) clearTimeout(scheduled);
      element.removeEventListener('input', schedule);
      element.removeEventListener('change', schedule);
      observer.disconnect();
      again.current = () => {};
    };
  }, [panel, spec, setAssetSource, setLiabilitySource]);
  // Values that a new snapshot gives the controls fire no event.
  useEffect(() => again.current(), [snapshot]);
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
