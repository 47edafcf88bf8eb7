// The guided tour of the profile editor: its steps and where its card goes.

export interface TourStep {
  id: string;
  title: string;
  text: string;
  /** The selector of the element that the step highlights. */
  element: string;
}

export const TOUR_COMPLETED_KEY = 'profile-tour-completed';
export const SHOW_GUIDE_LABEL = '\u{1F4DA} Show Guide';

export const TOUR_STEPS: readonly TourStep[] = [
  {
    id: 'typing',
    title: 'Entering Information',
    text: 'Click any input box and type. Everything saves automatically - no save button needed.',
    element: '[data-tour="basic-info"]',
  },
  {
    id: 'navigation',
    title: 'Changing Pages',
    text: 'Click these buttons to switch between different sections like Family, Assets, or Healthcare.',
    element: '[data-tour="sidebar"]',
  },
  {
    id: 'toolbar',
    title: 'Export Your Information',
    text: 'Print your information as a PDF or export to CSV using these buttons.',
    element: '[data-tour="toolbar"]',
  },
  {
    id: 'complete',
    title: "You're Ready!",
    text: `Start filling in your information. Click "${SHOW_GUIDE_LABEL}" anytime to see this again.`,
    element: '[data-tour="basic-info"]',
  },
];

export const CARD_WIDTH = 380;

export interface CardPosition {
  top: number;
  left: number;
}

export interface Viewport {
  scrollX: number;
  scrollY: number;
  width: number;
  height: number;
}

/**
 * Where the card goes for a highlighted element, in document coordinates:
 * below the element and centred on it, kept 20 pixels inside the window's
 * sides, and above the element when it would not fit below.
 */
export function placeCard(rect: Pick<DOMRect, 'top' | 'bottom' | 'left' | 'width'>, view: Viewport): CardPosition {
  let top = rect.bottom + view.scrollY + 20;
  let left = rect.left + view.scrollX + rect.width / 2 - 200;
  if (left < 20) left = 20;
  if (left + 400 > view.width) left = view.width - 420;
  if (top + 250 - view.scrollY > view.height - 20) top = rect.top + view.scrollY - 270;
  top = Math.max(top, view.scrollY + 20);
  return { top, left };
}
