import { act, cleanup, renderHook } from '@testing-library/react';
import { afterAll, afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { uploadProfileEnvelope } from '@/features/cloud-copy';
import { installBridge } from '@/lib/native/bridge';
import { createFakeBridge } from '@/lib/native/fakeBridge';
import { CLOUD_UPLOAD_DELAY_MS, useCloudMode, type CloudModeOptions } from './useCloudMode';

// The envelope uploads of cloud mode belong to the page: every editor that
// opens saves into one uploader, which keeps going after the editor closed.

vi.mock('@/features/cloud-copy', async (original) => ({
  ...(await original<typeof import('@/features/cloud-copy')>()),
  isCloudStorageMode: () => true,
  uploadProfileEnvelope: vi.fn(),
}));

// In the app window.
const page = installBridge(createFakeBridge());
afterAll(() => installBridge(page));

const upload = vi.mocked(uploadProfileEnvelope);

function hooks(): CloudModeOptions {
  return {
    syncing: vi.fn(),
    synced: vi.fn(),
    suspendEditor: vi.fn(async () => {}),
    resumeEditor: vi.fn(),
    reloadPage: vi.fn(),
    account: null,
  };
}

function setOnline(online: boolean) {
  vi.spyOn(navigator, 'onLine', 'get').mockReturnValue(online);
  window.dispatchEvent(new Event(online ? 'online' : 'offline'));
}

beforeEach(() => {
  vi.useFakeTimers();
  upload.mockReset();
});

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
  vi.useRealTimers();
});

describe('the envelope uploads of cloud mode', () => {
  it('share one uploader between editors, and send an upload that waited offline when the network returns with every editor closed', async () => {
    upload.mockResolvedValueOnce(false).mockResolvedValue(true);
    const first = hooks();
    const second = hooks();
    const one = renderHook(() => useCloudMode(first));
    const two = renderHook(() => useCloudMode(second));
    act(() => {
      one.result.current.afterSave();
      two.result.current.afterSave();
    });
    await act(() => vi.advanceTimersByTimeAsync(CLOUD_UPLOAD_DELAY_MS));
    expect(upload).toHaveBeenCalledTimes(1);

    act(() => setOnline(false));
    await act(() => vi.advanceTimersByTimeAsync(120_000));
    expect(upload).toHaveBeenCalledTimes(1);

    one.unmount();
    two.unmount();
    await act(async () => {
      setOnline(true);
      await vi.advanceTimersByTimeAsync(0);
    });
    expect(upload).toHaveBeenCalledTimes(2);
    // The status still reaches the shell, through the editor opened last.
    expect(second.synced).toHaveBeenCalledTimes(1);
    expect(first.synced).not.toHaveBeenCalled();
    await act(() => vi.advanceTimersByTimeAsync(600_000));
    expect(upload).toHaveBeenCalledTimes(2);
  });
});
