import { configure } from '@testing-library/react';
import { beforeEach, vi } from 'vitest';

// A test waits for a state, never for a fixed time: on a busy machine a lazy
// view or a panel can take longer than the library's default second to
// appear, so the waits end when the state is there, or after 10 s.
configure({ asyncUtilTimeout: 10_000 });

// What jsdom lacks and the interface's primitives use: popovers and the
// palette's list measure and scroll their elements.
globalThis.ResizeObserver ??= class {
  observe() {}
  unobserve() {}
  disconnect() {}
} as unknown as typeof ResizeObserver;
Element.prototype.scrollIntoView ??= () => {};

// The code under test logs the failures it handles; keep test output quiet.
beforeEach(() => {
  vi.spyOn(console, 'error').mockImplementation(() => {});
  vi.spyOn(console, 'warn').mockImplementation(() => {});
  vi.spyOn(console, 'debug').mockImplementation(() => {});
});
