import { afterEach, describe, expect, it, vi } from 'vitest';
import { LAST_SYNC_KEY, STORAGE_MODE_KEY, getStorageMode, getStorageStatus, recordLastSync } from './storageMode';

afterEach(() => {
  vi.restoreAllMocks();
  localStorage.clear();
});

describe('the storage mode', () => {
  it.each([
    ['cloud', 'cloud'],
    ['Cloud', 'local'],
    ['local', 'local'],
    [' cloud', 'local'],
    [null, 'local'],
  ])('a stored %j is %s mode', (stored, mode) => {
    if (stored !== null) localStorage.setItem(STORAGE_MODE_KEY, stored);
    expect(getStorageMode()).toBe(mode);
  });

  it('is local when local storage fails', () => {
    localStorage.setItem(STORAGE_MODE_KEY, 'cloud');
    vi.spyOn(Storage.prototype, 'getItem').mockImplementation(() => {
      throw new Error('disabled');
    });
    expect(getStorageMode()).toBe('local');
    expect(getStorageStatus()).toEqual({ mode: 'local', lastSyncTimestamp: null, cloudEnabled: false });
  });

  it('reports the last sync that an upload recorded', () => {
    localStorage.setItem(STORAGE_MODE_KEY, 'cloud');
    recordLastSync(1_714_557_600_123.7);
    expect(localStorage.getItem(LAST_SYNC_KEY)).toBe('1714557600123');
    expect(getStorageStatus()).toEqual({ mode: 'cloud', lastSyncTimestamp: 1_714_557_600_123, cloudEnabled: true });
  });
});
