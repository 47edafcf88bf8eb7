import { afterEach, describe, expect, it, vi } from 'vitest';
import { PRINT_FAILED_MESSAGE, PRINT_READY_MESSAGE } from '@/features/print';
import { PRINT_LOAD_LIMIT_MS, PRINT_READY_LIMIT_MS, printInFrame } from './printFrame';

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

  it('prints nothing when the page could not read the stored profile: the frame goes and the read\'s error is reported', () => {
    vi.useFakeTimers();
    const onFailure = vi.fn();
    const onNotLoaded = vi.fn();
    const onDone = vi.fn();
    const frame = printInFrame('/print?sections=assets', { onFailure, onNotLoaded, onDone });
    const target = frame.contentWindow as Window;
    const print = vi.spyOn(target, 'print').mockImplementation(() => {});
    const post = (data: unknown) => window.dispatchEvent(new MessageEvent('message', { data, source: target }));

    post({ type: PRINT_FAILED_MESSAGE, error: 'file is not a database' });
    expect(document.body.contains(frame)).toBe(false);
    expect(onFailure).toHaveBeenCalledExactlyOnceWith('file is not a database');
    expect(onDone).toHaveBeenCalledTimes(1);

    post({ type: PRINT_READY_MESSAGE });
    vi.advanceTimersByTime(PRINT_LOAD_LIMIT_MS + PRINT_READY_LIMIT_MS);
    expect(print).not.toHaveBeenCalled();
    expect(onNotLoaded).not.toHaveBeenCalled();
    expect(onFailure).toHaveBeenCalledTimes(1);
  });
});
