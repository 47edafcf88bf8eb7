// The Biometric Login switch of the Security tab in the app window, with a
// keyring that refuses writes: nothing says "enabled" unless the kept
// sign-in reached the keyring, nothing says "disabled" while it is still
// there, and a later write of the credential map never drops it while the
// switch is on.
import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterAll, afterEach, describe, expect, it, vi } from 'vitest';
import { ThemeProvider } from '@/features/theme';
import { BIOMETRIC_ENABLED_KEY, BIOMETRIC_TOKEN_KEY } from '@/lib/native/biometric';
import { installBridge } from '@/lib/native/bridge';
import { createFakeBridge } from '@/lib/native/fakeBridge';
import { CREDENTIAL_ACCOUNT, CREDENTIAL_SERVICE, secureStore } from '@/lib/native/secureStore';
import { toasts } from '@/test/toastRecorder';
import { SettingsView } from './SettingsView';

vi.mock('sonner', () => import('@/test/toastRecorder'));

const bridge = createFakeBridge();
const native = bridge.native;
const page = installBridge(bridge);
afterAll(() => installBridge(page));
afterEach(cleanup);

const ITEM = `${CREDENTIAL_SERVICE}/${CREDENTIAL_ACCOUNT}`;
const LOCKED = 'Failed to store credential: the keyring is locked';
const keyring = () => JSON.parse(native.credentials.get(ITEM) ?? 'null') as Record<string, string> | null;

function refuseWrites(refuse: boolean) {
  for (const command of ['store_credential', 'delete_credential']) {
    if (refuse) native.failures.set(command, LOCKED);
    else native.failures.delete(command);
  }
}

async function biometricSwitch() {
  render(
    <ThemeProvider>
      <SettingsView user={{ email: 'ana@example.test' }} />
    </ThemeProvider>,
  );
  fireEvent.click(screen.getByRole('tab', { name: 'Security' }));
  return screen.findByRole('switch', { name: 'Biometric Login' });
}

const titles = (kind: string) => toasts.filter((toast) => toast.kind === kind).map((toast) => toast.title);

describe('the Biometric Login switch', () => {
  it('reports failure when the keyring refuses the token or its removal, and keeps the switch as the keyring is', async () => {
    native.biometricAvailable = true;
    native.biometricAnswer = true;
    native.credentials.set(ITEM, JSON.stringify({ ql_refresh_token: 'refresh-1' }));
    localStorage.clear();

    // Enabling while the keyring refuses: the prompt passed, the token could not be kept.
    refuseWrites(true);
    let toggle = await biometricSwitch();
    expect(toggle.getAttribute('aria-checked')).toBe('false');
    fireEvent.click(toggle);
    await waitFor(() => expect(titles('error')).toEqual(['Failed to enable biometric authentication']));
    expect(toggle.getAttribute('aria-checked')).toBe('false');
    expect(localStorage.getItem(BIOMETRIC_ENABLED_KEY)).toBeNull();
    expect(keyring()).toEqual({ ql_refresh_token: 'refresh-1' });
    expect(await secureStore.get(BIOMETRIC_TOKEN_KEY)).toBeNull();

    // With the keyring writable it is enabled, and the token is there.
    refuseWrites(false);
    await waitFor(() => expect((toggle as HTMLButtonElement).disabled).toBe(false));
    fireEvent.click(toggle);
    await waitFor(() => expect(toggle.getAttribute('aria-checked')).toBe('true'));
    expect(keyring()).toEqual({ ql_refresh_token: 'refresh-1', [BIOMETRIC_TOKEN_KEY]: 'refresh-1' });
    expect(localStorage.getItem(BIOMETRIC_ENABLED_KEY)).toBe('true');

    // Disabling while the keyring refuses: the token is still kept, so the switch stays on.
    cleanup();
    toasts.length = 0;
    refuseWrites(true);
    toggle = await biometricSwitch();
    await waitFor(() => expect(toggle.getAttribute('aria-checked')).toBe('true'));
    fireEvent.click(toggle);
    await waitFor(() => expect(titles('error')).toEqual(['Failed to disable biometric authentication']));
    expect(toggle.getAttribute('aria-checked')).toBe('true');
    expect(localStorage.getItem(BIOMETRIC_ENABLED_KEY)).toBe('true');
    expect(keyring()?.[BIOMETRIC_TOKEN_KEY]).toBe('refresh-1');
    expect(titles('success')).toEqual([]);

    // A token refresh that the keyring takes next writes the whole map: the
    // biometric token is still in it, as the switch says.
    refuseWrites(false);
    expect(await secureStore.setMany({ ql_access_token: 'access-2', ql_refresh_token: 'refresh-2' })).toBe(true);
    expect(keyring()).toEqual({ ql_refresh_token: 'refresh-2', ql_access_token: 'access-2', [BIOMETRIC_TOKEN_KEY]: 'refresh-1' });
    expect(localStorage.getItem(BIOMETRIC_ENABLED_KEY)).toBe('true');
    expect(await secureStore.get(BIOMETRIC_TOKEN_KEY)).toBe('refresh-1');

    // Once the keyring takes the change, it is off and the token is gone.
    await waitFor(() => expect((toggle as HTMLButtonElement).disabled).toBe(false));
    fireEvent.click(toggle);
    await waitFor(() => expect(toggle.getAttribute('aria-checked')).toBe('false'));
    expect(titles('success')).toEqual(['Biometric authentication disabled']);
    expect(keyring()).toEqual({ ql_refresh_token: 'refresh-2', ql_access_token: 'access-2' });
    expect(localStorage.getItem(BIOMETRIC_ENABLED_KEY)).toBeNull();
  });
});
