import { useEffect, useState, type RefObject } from 'react';
import type { Profile } from '../model/formControls';
import { hasBusiness } from '@/features/profile-data';

const BUSINESS_KEY = 'business.hasBusiness';

/**
 * Whether the business sub-views are offered: the business panel's current
 * answer, as soon as it changes (a radio button chosen with the keyboard keeps
 * the focus, so the snapshot of the save that follows is not taken), and the
 * snapshot's answer whenever a load or save brings a new one.
 */
export function useBusinessSubViews(container: RefObject<HTMLElement | null>, snapshot: Readonly<Profile>, ready: boolean): boolean {
  const [answer, setAnswer] = useState<unknown>(snapshot[BUSINESS_KEY]);
  const [seen, setSeen] = useState(snapshot);
  if (seen !== snapshot) {
    setSeen(snapshot);
    setAnswer(snapshot[BUSINESS_KEY]);
  }
  useEffect(() => {
    const element = container.current;
    if (!ready || !element) return;
    const onChange = (event: Event) => {
      const target = event.target;
      if (target instanceof HTMLInputElement && target.name === BUSINESS_KEY && target.checked) setAnswer(target.value);
    };
    element.addEventListener('change', onChange);
    return () => element.removeEventListener('change', onChange);
  }, [container, ready]);
  return hasBusiness({ [BUSINESS_KEY]: answer });
}
