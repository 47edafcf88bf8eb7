// How long the home page waits without activity before it locks, from the
// settings record's `sessionTimeout` (minutes, as text). Only the values of
// the table count; anything else, or no value, is 30 minutes. 0 is off.
export const IDLE_TIMEOUT_CHOICES = [
  '0', '1', '2', '5', '10', '15', '30', '45', '60', '90', '120', '180', '240', '300', '360', '480', '720',
] as const;

export const DEFAULT_IDLE_MINUTES = 30;

/** The idle timeout in minutes for a stored `sessionTimeout` value. */
export function idleTimeoutMinutes(sessionTimeout: unknown): number {
  return typeof sessionTimeout === 'string' && (IDLE_TIMEOUT_CHOICES as readonly string[]).includes(sessionTimeout)
    ? Number(sessionTimeout)
    : DEFAULT_IDLE_MINUTES;
}

/** The events that count as activity. */
export const ACTIVITY_EVENTS = ['mousedown', 'mousemove', 'keypress', 'scroll', 'touchstart', 'click'] as const;
/** Activity restarts the idle timer this long after it began (at most once per such period). */
export const ACTIVITY_DELAY_MS = 1_000;
