import { afterEach, describe, expect, it, vi } from 'vitest';
import { PRINT_LOAD_LIMIT_MS, printInFrame } from './printFrame';

afterEach(() => {
  vi.useRealTimers();
  document.body.innerHTML = '';
});

describe('the print frame', () => {
  it('is removed, and the failure reported once, when it does not load within the limit', () => {
    vi.useFakeTimers();
    const onFailure = vi.fn();
    const onNotLoaded = vi.fn();
    const onDone = vi.fn();
    const frame = printInFrame('/print?sections=assets', { onFailure, onNotLoaded, onDone });
    expect(document.body.contains(frame)).toBe(true);

    vi.advanceTimersByTime(PRINT_LOAD_LIMIT_MS - 1);
    expect(document.body.contains(frame)).toBe(true);
    expect(onDone).not.toHaveBeenCalled();

    vi.advanceTimersByTime(1);
    expect(document.body.contains(frame)).toBe(false);
    expect(onDone).toHaveBeenCalledTimes(1);
    expect(onNotLoaded).toHaveBeenCalledTimes(1);
    expect(onFailure).not.toHaveBeenCalled();

    vi.advanceTimersByTime(60_000);
    expect(onDone).toHaveBeenCalledTimes(1);
  });
});
