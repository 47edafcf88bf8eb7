import { describe, expect, it } from 'vitest';
import { placeCard, SHOW_GUIDE_LABEL, TOUR_STEPS } from './tourSteps';

const view = { scrollX: 0, scrollY: 0, width: 1000, height: 800 };

describe('placeCard', () => {
  it.each([
    ['below the element, centred on it', { top: 100, bottom: 140, left: 300, width: 200 }, view, { top: 160, left: 200 }],
    ['no closer than 20 pixels to the left edge', { top: 100, bottom: 140, left: 0, width: 100 }, view, { top: 160, left: 20 }],
    ['inside the right edge of a 1,000-pixel window', { top: 100, bottom: 140, left: 900, width: 100 }, view, { top: 160, left: 580 }],
    ['above the element when it does not fit below', { top: 600, bottom: 640, left: 300, width: 200 }, view, { top: 330, left: 200 }],
    ['in document coordinates', { top: 100, bottom: 140, left: 300, width: 200 }, { ...view, scrollX: 10, scrollY: 500 }, { top: 660, left: 210 }],
    ['at least 20 pixels below the top of the view', { top: 10, bottom: 700, left: 300, width: 200 }, view, { top: 20, left: 200 }],
  ])('places the card %s', (_case, rect, viewport, expected) => {
    expect(placeCard(rect, viewport)).toEqual(expected);
  });
});

describe('tour steps', () => {
  it('end by pointing at the Show Guide button by its label', () => {
    expect(TOUR_STEPS.map((step) => step.id)).toEqual(['typing', 'navigation', 'toolbar', 'complete']);
    expect(TOUR_STEPS[3].text).toBe('Start filling in your information. Click "📚 Show Guide" anytime to see this again.');
    expect(SHOW_GUIDE_LABEL).toBe('📚 Show Guide');
  });
});
