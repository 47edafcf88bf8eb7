import { X } from 'lucide-react';
import { useEffect, useRef, useState } from 'react';
import { Button } from '@/components/ui/button';
import { localSet } from '@/lib/storage';
import { CARD_WIDTH, placeCard, TOUR_COMPLETED_KEY, type CardPosition, type TourStep } from '../model/tourSteps';

const HIGHLIGHT_CLASS = 'tour-highlight';
const PLACE_DELAY_MS = 500;
const FADE_OUT_MS = 200;
const FADE_IN_MS = 600;
const OTHER_LAYER = '[role="dialog"], [role="alertdialog"], [data-radix-popper-content-wrapper]';

export interface GuidedTourProps {
  steps: readonly TourStep[];
  open: boolean;
  onClose(): void;
  onComplete(): void;
}

function clearHighlights(): void {
  document.querySelectorAll(`.${HIGHLIGHT_CLASS}`).forEach((element) => element.classList.remove(HIGHLIGHT_CLASS));
}

/** Where the card was placed, and for which step. */
interface Placement {
  index: number;
  position: CardPosition;
}

/**
 * The step-by-step introduction to the editor: a card beside each
 * highlighted element. The card shows only once it is placed beside the
 * current step's element (and, after a step change, has faded in): a card
 * that moved after it showed could move away from under a press on it.
 * Until its first place is known it takes no presses either, so that a
 * press on the page where it waits unseen goes to the page.
 */
export function GuidedTour({ steps, open, onClose, onComplete }: GuidedTourProps) {
  const [index, setIndex] = useState(0);
  const [placement, setPlacement] = useState<Placement | null>(null);
  const [fading, setFading] = useState(false);
  const timers = useRef<ReturnType<typeof setTimeout>[]>([]);
  const card = useRef<HTMLDivElement | null>(null);
  const step = steps[index];

  const later = (ms: number, run: () => void) => {
    timers.current.push(setTimeout(run, ms));
  };
  const cancelLater = () => {
    timers.current.forEach(clearTimeout);
    timers.current = [];
  };

  useEffect(
    () => () => {
      timers.current.forEach(clearTimeout);
      clearHighlights();
    },
    [],
  );

  // The step's element is highlighted once it exists: the tour may open
  // before the editor's panels are made (the first load still running).
  useEffect(() => {
    if (!open || !step) return;
    let element: HTMLElement | null = null;
    let timer: ReturnType<typeof setTimeout> | undefined;
    const highlight = (found: HTMLElement) => {
      element = found;
      found.scrollIntoView({ behavior: 'smooth', block: 'center' });
      found.classList.add(HIGHLIGHT_CLASS);
      timer = setTimeout(() => {
        const rect = found.getBoundingClientRect();
        const view = { scrollX: window.scrollX, scrollY: window.scrollY, width: window.innerWidth, height: window.innerHeight };
        setPlacement({ index, position: placeCard(rect, view) });
      }, PLACE_DELAY_MS);
    };
    const found = document.querySelector<HTMLElement>(step.element);
    const waiting = found
      ? null
      : new MutationObserver(() => {
          const appeared = document.querySelector<HTMLElement>(step.element);
          if (!appeared) return;
          waiting?.disconnect();
          highlight(appeared);
        });
    if (found) highlight(found);
    else waiting?.observe(document.body, { childList: true, subtree: true });
    return () => {
      waiting?.disconnect();
      clearTimeout(timer);
      element?.classList.remove(HIGHLIGHT_CLASS);
    };
  }, [open, step, index]);

  // The card takes the focus when it opens, and keeps it across steps: a
  // step change that disables the focused button ("← Back" on the first
  // step) would otherwise drop it on the page body.
  useEffect(() => {
    if (!open) return;
    const element = card.current;
    if (element && !element.contains(document.activeElement)) element.focus({ preventScroll: true });
  }, [open, index]);

  const finishRef = useRef<(completed: boolean) => void>(() => {});
  // Escape closes the tour, as its close button does, unless another layer
  // (a dialog, an open pick list) is the one the key is meant for.
  useEffect(() => {
    if (!open) return;
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== 'Escape' || event.defaultPrevented) return;
      const target = event.target instanceof Element ? event.target : null;
      if (target && !card.current?.contains(target) && target.closest(OTHER_LAYER)) return;
      finishRef.current(false);
    };
    document.addEventListener('keydown', onKey);
    return () => document.removeEventListener('keydown', onKey);
  }, [open]);

  if (!open || !step) return null;

  // A step change made while another is under way takes its place.
  const go = (next: number) => {
    cancelLater();
    setFading(true);
    later(FADE_OUT_MS, () => {
      setIndex(next);
      later(FADE_IN_MS, () => setFading(false));
    });
  };

  const finish = (completed: boolean) => {
    cancelLater();
    clearHighlights();
    setIndex(0);
    setPlacement(null);
    setFading(false);
    if (completed) {
      localSet(TOUR_COMPLETED_KEY, 'true');
      onComplete();
    } else {
      onClose();
    }
  };

  // Set while the tour shows, the only time Escape's listener exists; made
  // after the early return above, so no hook can hold it.
  // eslint-disable-next-line react-hooks/refs -- see above
  finishRef.current = finish;

  const last = index === steps.length - 1;
  const shown = !fading && placement?.index === index;
  const place = placement?.position ?? { top: 96, left: Math.max(20, (window.innerWidth - CARD_WIDTH) / 2) };

  return (
    <div
      ref={card}
      role="dialog"
      aria-label={step.title}
      tabIndex={-1}
      data-testid="guided-tour"
      className="fixed z-[60] flex outline-none focus-visible:ring-2 focus-visible:ring-ring flex-col gap-3 rounded-xl border bg-card p-5 text-card-foreground shadow-2xl"
      style={{
        top: place.top,
        left: place.left,
        width: CARD_WIDTH,
        opacity: shown ? 1 : 0,
        pointerEvents: placement ? undefined : 'none',
        transition: 'opacity 0.2s ease',
      }}
    >
      <div className="h-1 w-full overflow-hidden rounded-full bg-muted">
        <div className="h-full bg-primary transition-all" style={{ width: `${((index + 1) / steps.length) * 100}%` }} />
      </div>
      <div className="flex items-start justify-between gap-2">
        <div className="flex flex-col gap-0.5">
          <h2 className="text-base font-semibold">{step.title}</h2>
          <span className="text-xs text-muted-foreground">
            {index + 1} of {steps.length}
          </span>
        </div>
        <button type="button" aria-label="Close guide" onClick={() => finish(false)} className="rounded-sm opacity-70 hover:opacity-100">
          <X className="h-4 w-4" />
        </button>
      </div>
      <p className="text-sm">{step.text}</p>
      <div className="flex justify-between gap-2">
        <Button variant="outline" size="sm" disabled={index === 0} onClick={() => go(index - 1)}>
          ← Back
        </Button>
        {/* One button for "Next" and "Done", so that the focus stays on it at the last step. */}
        <Button size="sm" onClick={() => (last ? finish(true) : go(index + 1))}>
          {last ? 'Done' : 'Next →'}
        </Button>
      </div>
    </div>
  );
}
