// Where the keyboard goes when a list of a panel grows or shrinks by its
// buttons: into the new item after "Add Another", into the item that moved up
// after "Remove" (or onto the add button when none follows), never onto the
// page body, where a removed button would leave it.
import { useEffect, useRef, type RefObject } from 'react';

/** The attribute that marks the outer element of each item of a list. */
export const LIST_ITEM_ATTRIBUTE = 'data-list-item';

const FIELD = 'input:not([type="hidden"]), select, textarea, [role="combobox"]';
const CONTROL = 'button, [tabindex]:not([tabindex="-1"])';

type Pending = { kind: 'added' } | { kind: 'removed'; index: number };

function usable(element: HTMLElement): boolean {
  return !(element as HTMLInputElement).disabled && element.getClientRects().length > 0;
}

/** The item's first field, else its first other control (its remove button). */
function firstField(item: Element): HTMLElement | null {
  const find = (selector: string) => [...item.querySelectorAll<HTMLElement>(selector)].find(usable) ?? null;
  return find(FIELD) ?? find(CONTROL);
}

/**
 * The list's focus after its own add and remove buttons. `container` holds
 * the items as its children (marked with LIST_ITEM_ATTRIBUTE); `fallback`
 * answers where focus goes when no item can take it (the add button, the
 * count drop-down). Call `added()` or `removed(index)` with the change; the
 * focus moves once the list has rendered it.
 */
export function useListFocus(container: RefObject<HTMLElement | null>, fallback: () => HTMLElement | null) {
  const pending = useRef<Pending | null>(null);
  const fallbackRef = useRef(fallback);
  // eslint-disable-next-line react-hooks/refs -- the effect after the list changed asks the fallback of that render
  fallbackRef.current = fallback;

  useEffect(() => {
    const change = pending.current;
    const list = container.current;
    if (!change || !list) return;
    pending.current = null;
    const items = [...list.children].filter((child) => child.hasAttribute(LIST_ITEM_ATTRIBUTE));
    if (change.kind === 'added') {
      const item = items.at(-1);
      const field = item ? firstField(item) : null;
      if (item && field) {
        field.focus({ preventScroll: true });
        item.scrollIntoView({ block: 'nearest' });
        return;
      }
    } else {
      const next = items[change.index] ?? null;
      const field = next ? firstField(next) : null;
      if (field) {
        field.focus();
        return;
      }
    }
    const last = items.at(-1);
    const other = fallbackRef.current() ?? (last ? firstField(last) : null);
    if (other && usable(other)) other.focus();
  });

  return {
    added: () => {
      pending.current = { kind: 'added' };
    },
    removed: (index: number) => {
      pending.current = { kind: 'removed', index };
    },
  };
}
