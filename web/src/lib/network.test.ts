import { act, renderHook } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { onNetworkChange, useOnline } from './network';

afterEach(() => vi.restoreAllMocks());

describe('the network events', () => {
  it('reach every subscriber in the order they subscribed, through one pair of window listeners, until each stops', () => {
    const added = vi.spyOn(window, 'addEventListener');
    const heard: string[] = [];
    const stopFirst = onNetworkChange((online) => heard.push(`first ${online}`));
    const stopSecond = onNetworkChange((online) => heard.push(`second ${online}`));
    window.dispatchEvent(new Event('offline'));
    stopFirst();
    window.dispatchEvent(new Event('online'));
    stopSecond();
    window.dispatchEvent(new Event('offline'));
    expect(heard).toEqual(['first false', 'second false', 'second true']);
    expect(added.mock.calls.map(([type]) => type).filter((type) => type === 'online' || type === 'offline')).toEqual(['online', 'offline']);
  });

  it('tell the header whether the computer is online, from what the web view says at mount', () => {
    vi.spyOn(navigator, 'onLine', 'get').mockReturnValue(false);
    const { result, unmount } = renderHook(() => useOnline());
    expect(result.current).toBe(false);
    act(() => void window.dispatchEvent(new Event('online')));
    expect(result.current).toBe(true);
    unmount();
  });
});
