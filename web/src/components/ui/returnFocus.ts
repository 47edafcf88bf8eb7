// Where the keyboard focus goes when a dialog closes. A dialog opened by
// state (not by its own trigger element) leaves focus on the page body when
// it closes, so a keyboard user starts again from the top of the page. The
// dialogs here give it back to the control that had it when they opened; when
// that control is gone (the item the dialog deleted, the menu entry that
// opened it), to the control that followed it, else the one before it.

import { useCallback, useRef } from 'react';

const FOCUSABLE = 'a[href], button, input, select, textarea, summary, [tabindex]';

// Elements that come and go with a layer over the page: a dialog, a menu, a
// popover. What had focus before one opened is the control that opened it.
const LAYER = '[role="dialog"], [role="alertdialog"], [data-radix-popper-content-wrapper]';
const MENU = '[role="menu"], [data-radix-popper-content-wrapper]';
// Live regions (the toasts) announce; they are no control to go on from.
const NOT_A_PLACE = '[aria-live]';

/** How long after a dialog closed a control that it focused is followed: a deletion reloads the listing a moment later. */
export const FOLLOW_MS = 5_000;

// The last elements that had the focus, newest last. A dialog that focuses a
// field of its own as it mounts (autoFocus) has taken the focus before it
// can ask where it was; the history still knows.
const HISTORY = 8;
const history: HTMLElement[] = [];

function trackFocus(): void {
  if (typeof document === 'undefined') return;
  document.addEventListener(
    'focusin',
    (event) => {
      const target = event.target;
      if (!(target instanceof HTMLElement) || history.at(-1) === target) return;
      history.push(target);
      if (history.length > HISTORY) history.shift();
    },
    true,
  );
}
trackFocus();

/** Whether the element can take the focus now: in the page, shown, enabled, not inert. */
export function canTakeFocus(element: Element | null): boolean {
  if (!(element instanceof HTMLElement) || !element.isConnected) return false;
  if (element === document.body || !element.matches(FOCUSABLE)) return false;
  if ((element as HTMLButtonElement).disabled || element.closest('[inert], [aria-hidden="true"], fieldset:disabled')) return false;
  return element.getClientRects().length > 0;
}

/** Where focus was when a dialog opened: the control and the controls around it, nearest first. */
export interface FocusOrigin {
  opener: HTMLElement | null;
  after: HTMLElement[];
  before: HTMLElement[];
  /** The opener's ancestors, nearest first: where to look when every control around it was replaced. */
  around: HTMLElement[];
}

/**
 * Notes where the focus was as the dialog `content` opened: the newest
 * element that had it, is still in the page and lies outside the dialog. A
 * dialog opened from a menu entry finds the entry gone with its menu, so its
 * opener is what had the focus before the menu opened.
 */
export function captureFocusOrigin(content: Element): FocusOrigin {
  const active = document.activeElement;
  const recent = [...history, ...(active instanceof HTMLElement ? [active] : [])].reverse();
  // Menus close as their entry is chosen: an element in one is no place to come back to.
  const opener =
    recent.find((element) => element !== document.body && element.isConnected && !content.contains(element) && !element.closest(MENU)) ??
    null;
  if (!opener) return { opener, after: [], before: [], around: [] };
  const layer = opener.closest(LAYER);
  const scope = layer ?? document.body;
  const candidates = [...scope.querySelectorAll<HTMLElement>(FOCUSABLE)].filter(
    (element) => element !== opener && (layer !== null || !element.closest(LAYER)) && !element.closest(NOT_A_PLACE) && canTakeFocus(element),
  );
  const after: HTMLElement[] = [];
  const before: HTMLElement[] = [];
  for (const element of candidates) {
    if (opener.compareDocumentPosition(element) & Node.DOCUMENT_POSITION_FOLLOWING) after.push(element);
    else if (!opener.contains(element)) before.unshift(element);
  }
  const around: HTMLElement[] = [];
  for (let parent = opener.parentElement; parent && parent !== document.body; parent = parent.parentElement) around.push(parent);
  return { opener, after, before, around };
}

function nearestInside(around: readonly HTMLElement[]): HTMLElement | null {
  for (const container of around) {
    if (!container.isConnected) continue;
    if (canTakeFocus(container)) return container;
    const inside = [...container.querySelectorAll<HTMLElement>(FOCUSABLE)].find(canTakeFocus);
    if (inside) return inside;
  }
  return null;
}

/** The element now in the page for one noted earlier: itself, or the one that replaced it under the same id (a listing drawn again). */
function current(element: HTMLElement): HTMLElement | null {
  if (element.isConnected) return element;
  return element.id ? document.getElementById(element.id) : null;
}

function firstAvailable(elements: readonly HTMLElement[]): HTMLElement | null {
  for (const element of elements) {
    const now = current(element);
    if (now && canTakeFocus(now)) return now;
  }
  return null;
}

function nextAfterLoss(origin: FocusOrigin): HTMLElement | null {
  return firstAvailable(origin.after) ?? firstAvailable(origin.before) ?? nearestInside(origin.around);
}

/**
 * The control to give focus back to: the opener while it can take focus,
 * else the nearest control after it, else before it, else the first control
 * in its nearest remaining container.
 */
export function focusTarget(origin: FocusOrigin): HTMLElement | null {
  const opener = origin.opener && current(origin.opener);
  return opener && canTakeFocus(opener) ? opener : nextAfterLoss(origin);
}

/**
 * Gives focus back as a dialog closes. When the control focused goes away a
 * moment later (the listing that held it reloads) and leaves the focus on the
 * body, focus moves on to the next control that is still there. `fallback`
 * is used when the dialog opened with nothing focused (a keyboard shortcut).
 */
export function restoreFocus(origin: FocusOrigin, fallback?: () => HTMLElement | null): void {
  const target = focusTarget(origin) ?? (fallback ? fallback() : null);
  if (!target) return;
  target.focus({ preventScroll: false });
  followRemoval(target, origin);
}

function followRemoval(target: HTMLElement, origin: FocusOrigin): void {
  if (typeof MutationObserver === 'undefined') return;
  const stop = () => {
    observer.disconnect();
    clearTimeout(timer);
    document.removeEventListener('focusin', stop, true);
  };
  const observer = new MutationObserver(() => {
    if (target.isConnected) return;
    const active = document.activeElement;
    if (active && active !== document.body) {
      stop();
      return;
    }
    // The same control drawn again (a renamed item) keeps the focus; else the next one.
    const again = current(target);
    const next = again && canTakeFocus(again) ? again : nextAfterLoss(origin);
    stop();
    next?.focus();
  });
  observer.observe(document.body, { childList: true, subtree: true });
  const timer = setTimeout(stop, FOLLOW_MS);
  // Any later move of the focus (by the person or the page) ends the watch.
  setTimeout(() => document.addEventListener('focusin', stop, true), 0);
}

/**
 * What a dialog's content needs to give the focus back when it closes: a ref
 * that notes where the focus was as it opens, and the close handler. The
 * dialog's own close handler (`own`) runs first and may keep the focus where
 * it puts it by calling `preventDefault`.
 */
export function useReturnFocus(
  own?: (event: Event) => void,
  fallback?: () => HTMLElement | null,
): { ref: (content: HTMLElement | null) => void; onCloseAutoFocus: (event: Event) => void } {
  const origin = useRef<FocusOrigin | null>(null);
  // Noted when the content enters the page, before anything in it takes the focus.
  const ref = useCallback((content: HTMLElement | null) => {
    if (content) origin.current = captureFocusOrigin(content);
  }, []);
  return {
    ref,
    onCloseAutoFocus(event) {
      own?.(event);
      if (event.defaultPrevented) return;
      event.preventDefault();
      const from = origin.current;
      origin.current = null;
      if (from) restoreFocus(from, fallback);
      else fallback?.()?.focus();
    },
  };
}
