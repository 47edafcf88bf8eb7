import { act, cleanup, render, waitFor } from '@testing-library/react';
import { toast } from 'sonner';
import { afterAll, afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installBridge } from '@/lib/native/bridge';
import { createFakeBridge } from '@/lib/native/fakeBridge';
import { LAST_ONLINE_KEY, TRUSTED_DEVICE_KEY } from './offlineAccess';
import { useOfflineAccess } from './useOfflineAccess';

vi.mock('sonner', () => ({ toast: { error: vi.fn(), warning: vi.fn(), success: vi.fn() } }));

const DAY = 86_400_000;
const fake = createFakeBridge();
fake.native.credentials.set('Quillory/credentials:default_user', JSON.stringify({ ql_refresh_token: 'rt-1' }));
const page = installBridge(fake);
afterAll(() => installBridge(page));

function Probe({ onOnline, onRefused }: { onOnline: () => void; onRefused: () => void }) {
  useOfflineAccess({ onOnline, onRefused });
  return null;
}

describe('the offline rule on the home page', () => {
  beforeEach(() => {
    localStorage.clear();
    vi.mocked(toast.error).mockClear();
    vi.mocked(toast.warning).mockClear();
  });
  afterEach(cleanup);

  it('keeps the time while online and checks the account again when the computer comes back', () => {
    const onOnline = vi.fn();
    const before = Date.now();
    render(<Probe onOnline={onOnline} onRefused={vi.fn()} />);
    expect(Number(localStorage.getItem(LAST_ONLINE_KEY))).toBeGreaterThanOrEqual(before);
    localStorage.setItem(LAST_ONLINE_KEY, '5');
    act(() => void window.dispatchEvent(new Event('online')));
    expect(Number(localStorage.getItem(LAST_ONLINE_KEY))).toBeGreaterThanOrEqual(before);
    expect(onOnline).toHaveBeenCalledTimes(1);
  });

  it('going offline on a trusted device with a kept sign-in warns when the session is nearly over', async () => {
    const onRefused = vi.fn();
    render(<Probe onOnline={vi.fn()} onRefused={onRefused} />);
    localStorage.setItem(LAST_ONLINE_KEY, String(Date.now() - 6.5 * DAY));
    localStorage.setItem(TRUSTED_DEVICE_KEY, 'trusted_1_abc');
    act(() => void window.dispatchEvent(new Event('offline')));
    await waitFor(() => expect(toast.warning).toHaveBeenCalledWith('Offline session expires in 1 day(s). Connect to internet soon.'));
    expect(onRefused).not.toHaveBeenCalled();
  });

  it('going offline on a device where no PIN was set at the idle prompt leaves for the sign-in page', async () => {
    const onRefused = vi.fn();
    render(<Probe onOnline={vi.fn()} onRefused={onRefused} />);
    act(() => void window.dispatchEvent(new Event('offline')));
    await waitFor(() => expect(onRefused).toHaveBeenCalledTimes(1));
    expect(toast.error).toHaveBeenCalledWith('Device not trusted. Please set up PIN or biometric authentication.');
  });
});
