// Prints the print page from an invisible frame: the page loads in the
// frame, says when the stored profile is on it, and the frame's own print
// function opens the system print dialog for it. A page that says the stored
// profile could not be read is not printed: the frame goes and the failure
// is reported with the read's error text.

import { PRINT_FAILED_MESSAGE, PRINT_READY_MESSAGE } from '@/features/print';

export const PRINT_AFTER_LOAD_MS = 500;
/** How long the frame may take to load at all before it is given up. */
export const PRINT_LOAD_LIMIT_MS = 15_000;
/** How long after its load the frame may take to show the profile before it is printed as it is. */
export const PRINT_READY_LIMIT_MS = 10_000;
export const REMOVE_AFTER_PRINT_MS = 1_000;

export interface PrintFrameOptions {
  /** The frame's print function failed, or the page could not read the stored profile (the read's error text); nothing was printed. */
  onFailure(error: unknown): void;
  /** The frame did not load within PRINT_LOAD_LIMIT_MS; it has been removed. */
  onNotLoaded(): void;
  /** Called once the frame has been removed. */
  onDone?(): void;
}

function isBlank(frame: HTMLIFrameElement): boolean {
  try {
    return frame.contentWindow?.location.href === 'about:blank';
  } catch {
    return false;
  }
}

export function printInFrame(address: string, { onFailure, onNotLoaded, onDone }: PrintFrameOptions): HTMLIFrameElement {
  const frame = document.createElement('iframe');
  frame.setAttribute('aria-hidden', 'true');
  frame.tabIndex = -1;
  Object.assign(frame.style, {
    position: 'fixed',
    right: '0',
    bottom: '0',
    width: '0',
    height: '0',
    border: '0',
    visibility: 'hidden',
  });

  let ready = false;
  let loaded = false;
  let waited = false;
  let printed = false;
  let failed = false;
  const timers: ReturnType<typeof setTimeout>[] = [];

  const remove = () => {
    window.removeEventListener('message', onMessage);
    timers.forEach(clearTimeout);
    frame.remove();
    onDone?.();
  };

  const print = () => {
    if (printed || failed) return;
    printed = true;
    try {
      const target = frame.contentWindow;
      if (!target) throw new Error('the print frame has no window');
      target.print();
    } catch (error) {
      onFailure(error);
    }
    setTimeout(remove, REMOVE_AFTER_PRINT_MS);
  };

  const maybePrint = () => {
    if (loaded && waited && ready) print();
  };

  function onMessage(event: MessageEvent) {
    if (event.source !== frame.contentWindow) return;
    const data = event.data as { type?: unknown; error?: unknown } | null;
    if (data && data.type === PRINT_READY_MESSAGE) {
      ready = true;
      maybePrint();
    } else if (data && data.type === PRINT_FAILED_MESSAGE && !printed && !failed) {
      failed = true;
      remove();
      onFailure(typeof data.error === 'string' ? data.error : String(data.error));
    }
  }

  window.addEventListener('message', onMessage);
  // A frame that never loads would otherwise stay, and keep the print
  // button busy, until the editor closes.
  timers.push(
    setTimeout(() => {
      if (loaded) return;
      remove();
      onNotLoaded();
    }, PRINT_LOAD_LIMIT_MS),
  );
  frame.addEventListener('load', () => {
    if (loaded || isBlank(frame)) return;
    loaded = true;
    timers.push(
      setTimeout(() => {
        waited = true;
        maybePrint();
      }, PRINT_AFTER_LOAD_MS),
    );
    timers.push(setTimeout(() => print(), PRINT_READY_LIMIT_MS));
  });
  frame.src = address;
  document.body.appendChild(frame);
  return frame;
}
