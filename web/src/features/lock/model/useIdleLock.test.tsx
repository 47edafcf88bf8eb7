import { act, cleanup, render } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { idleTimeoutMinutes, IDLE_TIMEOUT_CHOICES } from './idleTimeout';
import { useIdleLock } from './useIdleLock';

describe('the idle timeout of a stored sessionTimeout', () => {
  const cases: [string, unknown, number][] = [
    ...IDLE_TIMEOUT_CHOICES.map((value): [string, unknown, number] => [`"${value}"`, value, Number(value)]),
    ['"7", not in the table', '7', 30],
    ['" 5", not exactly a value of the table', ' 5', 30],
    ['the number 5', 5, 30],
    ['the empty text', '', 30],
    ['no value', undefined, 30],
  ];
  it.each(cases)('%s gives %s minutes', (_case, stored, minutes) => {
    expect(idleTimeoutMinutes(stored)).toBe(minutes);
  });
});

function Probe({ minutes, onIdle }: { minutes: number; onIdle: () => void }) {
  useIdleLock(minutes, minutes > 0, onIdle);
  return null;
}

describe('useIdleLock', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => {
    cleanup();
    vi.useRealTimers();
  });

  const minute = 60_000;
  const advance = (ms: number) => act(() => vi.advanceTimersByTime(ms));
  const move = () => act(() => void window.dispatchEvent(new MouseEvent('mousemove')));

  it('runs out after the timeout without activity, and waits for the next activity to start again', () => {
    const onIdle = vi.fn();
    render(<Probe minutes={1} onIdle={onIdle} />);
    advance(minute - 1);
    expect(onIdle).not.toHaveBeenCalled();
    advance(1);
    expect(onIdle).toHaveBeenCalledTimes(1);
    advance(10 * minute);
    expect(onIdle).toHaveBeenCalledTimes(1);
    move();
    advance(1_000 + minute);
    expect(onIdle).toHaveBeenCalledTimes(2);
  });

  it('stays quiet under continuous activity, restarting at most once a second, one second after it began', () => {
    const onIdle = vi.fn();
    const timers = vi.spyOn(globalThis, 'setTimeout');
    render(<Probe minutes={1} onIdle={onIdle} />);
    const idleStarts = () => timers.mock.calls.filter(([, ms]) => ms === minute).length;
    expect(idleStarts()).toBe(1);
    // A mouse moving every 50 ms for five minutes.
    for (let t = 0; t < 5 * minute; t += 50) {
      move();
      advance(50);
    }
    expect(onIdle).not.toHaveBeenCalled();
    expect(idleStarts()).toBeGreaterThanOrEqual(5 * 60 - 1);
    expect(idleStarts()).toBeLessThanOrEqual(5 * 60 + 1);
    advance(minute + 1_000);
    expect(onIdle).toHaveBeenCalledTimes(1);
  });

  it('is off at 0 minutes', () => {
    const onIdle = vi.fn();
    render(<Probe minutes={0} onIdle={onIdle} />);
    advance(24 * 60 * minute);
    expect(onIdle).not.toHaveBeenCalled();
  });

  it.each(['mousedown', 'keypress', 'scroll', 'touchstart', 'click'])('counts "%s" as activity', (name) => {
    const onIdle = vi.fn();
    render(<Probe minutes={1} onIdle={onIdle} />);
    advance(minute - 2_000);
    act(() => void document.body.dispatchEvent(new Event(name, { bubbles: name !== 'scroll' })));
    advance(1_000);
    advance(minute - 1);
    expect(onIdle).not.toHaveBeenCalled();
    advance(1);
    expect(onIdle).toHaveBeenCalledTimes(1);
  });
});
