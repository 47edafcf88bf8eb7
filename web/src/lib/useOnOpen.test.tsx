import { act, renderHook } from '@testing-library/react';
import { useState } from 'react';
import { describe, expect, it } from 'vitest';
import { useOnOpen } from './useOnOpen';

/** A dialog's field that starts each opening at `initial`, as the dialogs do. */
function useField(open: boolean, initial: string) {
  const [text, setText] = useState('typed before');
  useOnOpen(open, () => setText(initial), initial);
  return { text, setText };
}

describe('useOnOpen', () => {
  it('starts the state at each opening and when the key changes while open, and leaves it alone while closed', () => {
    const { result, rerender } = renderHook(({ open, initial }) => useField(open, initial), {
      initialProps: { open: false, initial: 'a' },
    });
    expect(result.current.text).toBe('typed before');

    rerender({ open: true, initial: 'a' });
    expect(result.current.text).toBe('a');

    act(() => result.current.setText('typed'));
    rerender({ open: true, initial: 'a' });
    expect(result.current.text).toBe('typed');

    rerender({ open: true, initial: 'b' });
    expect(result.current.text).toBe('b');

    act(() => result.current.setText('typed again'));
    rerender({ open: false, initial: 'c' });
    expect(result.current.text).toBe('typed again');

    rerender({ open: true, initial: 'c' });
    expect(result.current.text).toBe('c');
  });

  it('starts the state in the first render when it mounts open', () => {
    const { result } = renderHook(() => useField(true, 'x'));
    expect(result.current.text).toBe('x');
  });
});
