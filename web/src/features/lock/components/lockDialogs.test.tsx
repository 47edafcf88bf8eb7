// The lock screen and the PIN dialog as a person uses them: a PIN of spaces
// only is a PIN in the dialog but no attempt on the lock screen, wrong PINs
// are counted, the right one unlocks, and biometrics try once by themselves.
import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { toast } from 'sonner';
import { afterAll, afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installBridge } from '@/lib/native/bridge';
import { createFakeBridge } from '@/lib/native/fakeBridge';
import { LockScreen } from './LockScreen';
import { PinSetupDialog } from './PinSetupDialog';

vi.mock('sonner', () => ({ toast: { success: vi.fn(), info: vi.fn(), error: vi.fn() } }));

const page = installBridge(createFakeBridge());
afterAll(() => installBridge(page));
afterEach(cleanup);
beforeEach(() => {
  localStorage.clear();
  vi.mocked(toast.success).mockClear();
});

function type(label: string, value: string) {
  fireEvent.change(screen.getByLabelText(label), { target: { value } });
}

describe('PinSetupDialog', () => {
  function renderDialog(storePin = vi.fn(async () => {})) {
    const onComplete = vi.fn();
    const onCancel = vi.fn();
    render(<PinSetupDialog open onComplete={onComplete} onCancel={onCancel} storePin={storePin} />);
    return { onComplete, onCancel, storePin };
  }

  it('accepts four spaces as a PIN once they are typed twice', async () => {
    const { onComplete, storePin } = renderDialog();
    type('Enter PIN', '    ');
    fireEvent.click(screen.getByRole('button', { name: 'Next' }));
    await screen.findByText('Confirm Your PIN');
    type('Confirm PIN', '    ');
    expect(screen.getByText('PINs match!')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Confirm' }));
    await waitFor(() => expect(onComplete).toHaveBeenCalledTimes(1));
    expect(storePin).toHaveBeenCalledWith('    ');
    // Back at an empty first step.
    expect((screen.getByLabelText('Enter PIN') as HTMLInputElement).value).toBe('');
  });

  it.each([
    ['three characters', 'abc', 'PIN must be at least 4 characters'],
    ['nothing', '', 'PIN must be at least 4 characters'],
  ])('refuses %s', (_case, pin, error) => {
    renderDialog();
    type('Enter PIN', pin);
    fireEvent.click(screen.getByRole('button', { name: 'Next' }));
    expect(screen.getByRole('alert').textContent).toBe(error);
    expect(screen.queryByText('Confirm Your PIN')).toBeNull();
  });

  it('says when the PINs differ, and keeps the dialog open when storing fails', async () => {
    const { onComplete } = renderDialog(vi.fn(async () => Promise.reject(new Error('quota'))));
    type('Enter PIN', '2468');
    fireEvent.click(screen.getByRole('button', { name: 'Next' }));
    type('Confirm PIN', '2469');
    fireEvent.click(screen.getByRole('button', { name: 'Confirm' }));
    expect(screen.getByRole('alert').textContent).toBe('PINs do not match');
    type('Confirm PIN', '2468');
    fireEvent.click(screen.getByRole('button', { name: 'Confirm' }));
    await waitFor(() => expect(screen.getByRole('alert').textContent).toBe('Failed to save PIN'));
    expect(onComplete).not.toHaveBeenCalled();
  });

  it('Back clears the confirmation; Cancel empties everything and cancels', async () => {
    const { onCancel } = renderDialog();
    type('Enter PIN', '2468');
    fireEvent.click(screen.getByRole('button', { name: 'Next' }));
    type('Confirm PIN', '24');
    fireEvent.click(screen.getByRole('button', { name: 'Back' }));
    expect((screen.getByLabelText('Enter PIN') as HTMLInputElement).value).toBe('2468');
    fireEvent.click(screen.getByRole('button', { name: 'Cancel' }));
    expect(onCancel).toHaveBeenCalledTimes(1);
    expect((screen.getByLabelText('Enter PIN') as HTMLInputElement).value).toBe('');
  });
});

describe('LockScreen', () => {
  const submit = (pin: string) => {
    type('Enter PIN', pin);
    fireEvent.click(screen.getByRole('button', { name: 'Unlock' }));
  };

  it('refuses a PIN of spaces only without counting it, counts wrong PINs, and unlocks with the right one', async () => {
    const verifyPin = vi.fn(async (pin: string) => pin === '2468');
    const onUnlocked = vi.fn();
    render(<LockScreen verifyPin={verifyPin} email="ana@example.test" onUnlocked={onUnlocked} />);
    expect(screen.getByRole('heading', { name: 'Locked' })).toBeTruthy();
    expect(screen.getByText('ana@example.test')).toBeTruthy();
    expect(document.activeElement).toBe(screen.getByLabelText('Enter PIN'));

    submit('    ');
    expect(screen.getByRole('alert').textContent).toBe('Please enter your PIN');
    expect(verifyPin).not.toHaveBeenCalled();

    for (const count of [1, 2, 3]) {
      submit('1111');
      await screen.findByText(`Incorrect PIN. Attempt ${count}`);
      expect((screen.getByLabelText('Enter PIN') as HTMLInputElement).value).toBe('');
    }
    submit('2468');
    await waitFor(() => expect(onUnlocked).toHaveBeenCalledTimes(1));
    expect(verifyPin.mock.calls.map(([pin]) => pin)).toEqual(['1111', '1111', '1111', '2468']);
  });

  it('offers no biometrics unless the computer has them and the person turned them on', async () => {
    const fake = createFakeBridge();
    fake.native.biometricAvailable = true;
    installBridge(fake);
    render(<LockScreen verifyPin={async () => false} onUnlocked={vi.fn()} />);
    await waitFor(() => expect(fake.native.callsOf('check_biometric_availability').length).toBe(1));
    expect(screen.queryByRole('button', { name: 'Unlock with biometrics' })).toBeNull();
    expect(fake.native.callsOf('authenticate_biometric')).toEqual([]);
  });

  it('tries biometrics once by itself and unlocks on a yes', async () => {
    const fake = createFakeBridge();
    fake.native.biometricAvailable = true;
    fake.native.biometricAnswer = true;
    installBridge(fake);
    localStorage.setItem('biometric_enabled', 'true');
    const onUnlocked = vi.fn();
    render(<LockScreen verifyPin={async () => false} onUnlocked={onUnlocked} />);
    await waitFor(() => expect(onUnlocked).toHaveBeenCalledTimes(1));
    expect(fake.native.callsOf('authenticate_biometric').map((call) => call.args)).toEqual([{ message: 'Unlock Quillory' }]);
    expect(toast.success).toHaveBeenCalledWith('Unlocked with biometrics');
  });

  it('says why a refused fingerprint did not unlock, and the button tries again', async () => {
    const fake = createFakeBridge();
    fake.native.biometricAvailable = true;
    fake.native.failures.set('authenticate_biometric', 'Fingerprint not recognised');
    installBridge(fake);
    localStorage.setItem('biometric_enabled', 'true');
    const onUnlocked = vi.fn();
    render(<LockScreen verifyPin={async () => false} onUnlocked={onUnlocked} />);
    const error = await screen.findByText('Biometric verification failed');
    expect(error.textContent).toContain('Fingerprint not recognised. Try again or enter your PIN.');
    fake.native.failures.delete('authenticate_biometric');
    fake.native.biometricAnswer = true;
    fireEvent.click(screen.getByRole('button', { name: 'Unlock with biometrics' }));
    await waitFor(() => expect(onUnlocked).toHaveBeenCalledTimes(1));
    expect(fake.native.callsOf('authenticate_biometric')).toHaveLength(2);
  });
});
