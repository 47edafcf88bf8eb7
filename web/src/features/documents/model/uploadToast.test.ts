import { describe, expect, it } from 'vitest';
import { batchToast } from './uploadToast';

describe('the toast after an upload batch', () => {
  it.each([
    ['local mode', { saved: 2, copying: false, copyFailures: 0 }, 'success', 'Uploaded 2 file(s)'],
    ['every copy accepted', { saved: 3, copying: true, copyFailures: 0 }, 'success', 'Uploaded 3 file(s) (synced to cloud)'],
    ['a copy refused', { saved: 3, copying: true, copyFailures: 1 }, 'warning', 'Uploaded 3 file(s), but the cloud copy of 1 failed'],
  ] as const)('%s', (_what, outcome, kind, title) => {
    const toast = batchToast(outcome);
    expect(toast.kind).toBe(kind);
    expect(toast.title).toBe(title);
    expect(Boolean(toast.description)).toBe(kind === 'warning');
  });
});
