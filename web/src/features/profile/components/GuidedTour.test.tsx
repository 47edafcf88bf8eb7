import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { GuidedTour } from './GuidedTour';
import type { TourStep } from '../model/tourSteps';

const STEPS: readonly TourStep[] = [
  { id: 'one', title: 'First', text: 'one', element: '[data-tour="one"]' },
  { id: 'two', title: 'Second', text: 'two', element: '[data-tour="two"]' },
];

beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  cleanup();
  document.body.replaceChildren();
  vi.useRealTimers();
});

function target(name: string): HTMLElement {
  const element = document.createElement('div');
  element.dataset.tour = name;
  document.body.append(element);
  return element;
}

const card = () => screen.getByTestId('guided-tour');
/** Whether the card can be seen and pressed. */
const shown = () => card().style.opacity === '1' && card().style.pointerEvents !== 'none';
const pass = (ms: number) => act(() => vi.advanceTimersByTime(ms));

describe('GuidedTour', () => {
  it('shows its card only once the card is placed beside the step, also after a step change', () => {
    target('one');
    target('two');
    render(<GuidedTour steps={STEPS} open onClose={() => {}} onComplete={() => {}} />);
    expect(screen.getByRole('heading', { name: 'First' })).toBeTruthy();
    expect(shown()).toBe(false);
    pass(500);
    expect(shown()).toBe(true);

    fireEvent.click(screen.getByRole('button', { name: 'Next →' }));
    expect(shown()).toBe(false);
    pass(200);
    expect(screen.getByRole('heading', { name: 'Second' })).toBeTruthy();
    expect(document.querySelector('[data-tour="two"]')?.classList.contains('tour-highlight')).toBe(true);
    pass(599);
    expect(shown()).toBe(false);
    pass(1);
    expect(shown()).toBe(true);
  });

  it('highlights a step whose element appears after the tour opened, and then shows the card', async () => {
    render(<GuidedTour steps={STEPS} open onClose={() => {}} onComplete={() => {}} />);
    pass(2_000);
    expect(shown()).toBe(false);
    const late = target('one');
    await act(async () => {});
    expect(late.classList.contains('tour-highlight')).toBe(true);
    pass(500);
    expect(shown()).toBe(true);
  });

  it('closes with its close button, and opened again starts at the first step, unshown until placed', () => {
    const one = target('one');
    target('two');
    const onClose = vi.fn();
    // The editor closes the tour when it is told so, and opens it again from its toolbar.
    function Editor() {
      const [open, setOpen] = useState(true);
      return (
        <>
          <button type="button" onClick={() => setOpen(true)}>
            Show Guide
          </button>
          <GuidedTour
            steps={STEPS}
            open={open}
            onClose={() => {
              onClose();
              setOpen(false);
            }}
            onComplete={() => {}}
          />
        </>
      );
    }
    render(<Editor />);
    pass(500);
    fireEvent.click(screen.getByRole('button', { name: 'Next →' }));
    pass(200);
    pass(600);
    expect(shown()).toBe(true);

    fireEvent.click(screen.getByRole('button', { name: 'Close guide' }));
    expect(onClose).toHaveBeenCalledTimes(1);
    expect(screen.queryByTestId('guided-tour')).toBeNull();
    expect(document.querySelectorAll('.tour-highlight')).toHaveLength(0);

    fireEvent.click(screen.getByRole('button', { name: 'Show Guide' }));
    expect(screen.getByRole('heading', { name: 'First' })).toBeTruthy();
    expect(one.classList.contains('tour-highlight')).toBe(true);
    expect(shown()).toBe(false);
    pass(500);
    expect(shown()).toBe(true);
  });
});
