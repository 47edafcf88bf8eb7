import { useEffect, useRef } from 'react';
import { ACTIVITY_DELAY_MS, ACTIVITY_EVENTS } from './idleTimeout';

/**
 * Calls `onIdle` after `minutes` without activity on the window. The first
 * activity after a quiet moment restarts the timer one second later (later
 * events within that second are ignored), so the timer restarts at most once
 * a second however busy the mouse is. After it has run out the timer waits
 * for the next activity. Off while not `enabled` or at 0 minutes.
 */
export function useIdleLock(minutes: number, enabled: boolean, onIdle: () => void): void {
  const onIdleRef = useRef(onIdle);
  useEffect(() => {
    onIdleRef.current = onIdle;
  });

  useEffect(() => {
    if (!enabled || !(minutes > 0)) return;
    const timeoutMs = minutes * 60_000;
    let idle: ReturnType<typeof setTimeout> | null = null;
    let delay: ReturnType<typeof setTimeout> | null = null;
    const start = () => {
      if (idle !== null) clearTimeout(idle);
      idle = setTimeout(() => {
        idle = null;
        onIdleRef.current();
      }, timeoutMs);
    };
    const onActivity = () => {
      if (delay !== null) return;
      delay = setTimeout(() => {
        delay = null;
        start();
      }, ACTIVITY_DELAY_MS);
    };
    start();
    // Captured, so that scrolling inside the page's scrolling areas counts too.
    for (const name of ACTIVITY_EVENTS) window.addEventListener(name, onActivity, { capture: true, passive: true });
    return () => {
      for (const name of ACTIVITY_EVENTS) window.removeEventListener(name, onActivity, { capture: true });
      if (idle !== null) clearTimeout(idle);
      if (delay !== null) clearTimeout(delay);
    };
  }, [minutes, enabled]);
}
