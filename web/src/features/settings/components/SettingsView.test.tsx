// The settings view as a person uses it: the record it finds and writes
// back, the fields it changes one by one, the lock PIN's effect on the
// session timeout, the tabs from the keyboard and the account deletion's
// confirmation.
import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { toast } from 'sonner';
import { afterAll, afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ThemeProvider } from '@/features/theme';
import { api } from '@/lib/api/api';
import { installBridge, NeutralBridge } from '@/lib/native/bridge';
import { DEFAULT_SETTINGS, SETTINGS_STORAGE_KEY } from '../model/appSettings';
import { SettingsView } from './SettingsView';

vi.mock('sonner', () => ({
  toast: Object.assign(vi.fn(), { success: vi.fn(), error: vi.fn(), warning: vi.fn(), info: vi.fn(), loading: vi.fn(), dismiss: vi.fn() }),
}));

const page = installBridge(new NeutralBridge());
afterAll(() => installBridge(page));

const USER = { email: 'ana@example.test', firstName: 'Ana', lastName: 'Tester' };
const storedRecord = () => JSON.parse(localStorage.getItem(SETTINGS_STORAGE_KEY) as string) as Record<string, unknown>;

function renderView() {
  return render(
    <ThemeProvider>
      <SettingsView user={USER} />
    </ThemeProvider>,
  );
}

beforeEach(() => {
  localStorage.clear();
  document.documentElement.className = '';
  vi.mocked(toast).mockClear();
  vi.mocked(toast.success).mockClear();
  vi.mocked(toast.warning).mockClear();
});
afterEach(cleanup);

describe('the settings record', () => {
  it('writes the whole record back at once over a partial one, and applies its font size', async () => {
    localStorage.setItem(SETTINGS_STORAGE_KEY, '{"fontSize":"large"}');
    renderView();
    await waitFor(() => expect(storedRecord()).toEqual({ ...DEFAULT_SETTINGS, fontSize: 'large', firstName: 'Ana', lastName: 'Tester', email: USER.email }));
    expect(document.documentElement.classList.contains('font-size-large')).toBe(true);
  });

  it('keeps a stored false and fills a missing field with its default', async () => {
    localStorage.setItem(SETTINGS_STORAGE_KEY, JSON.stringify({ loginNotifications: false, firstName: 'Mere', extra: 'kept' }));
    renderView();
    await waitFor(() => expect(storedRecord().email).toBe(USER.email));
    expect(storedRecord()).toMatchObject({ loginNotifications: false, reminderEmails: true, firstName: 'Mere', lastName: 'Tester', extra: 'kept' });
    expect((screen.getByLabelText('First Name') as HTMLInputElement).value).toBe('Mere');
  });

  it('changes one field, keeps what the palette wrote meanwhile, and says so for the appearance', async () => {
    renderView();
    await waitFor(() => expect(storedRecord().email).toBe(USER.email));
    localStorage.setItem(SETTINGS_STORAGE_KEY, JSON.stringify({ ...storedRecord(), weeklyDigest: true }));
    fireEvent.change(screen.getByLabelText('Font Size'), { target: { value: 'small' } });
    await waitFor(() => expect(storedRecord()).toMatchObject({ fontSize: 'small', weeklyDigest: true }));
    expect(document.documentElement.classList.contains('font-size-small')).toBe(true);
    expect(toast.success).toHaveBeenCalledWith('Setting saved');
    fireEvent.change(screen.getByLabelText('Last Name'), { target: { value: 'Ngata' } });
    expect(storedRecord().lastName).toBe('Ngata');
    expect(toast.success).toHaveBeenCalledTimes(1);
  });
});

describe('the Security tab', () => {
  const openSecurity = () => fireEvent.click(screen.getByRole('tab', { name: 'Security' }));

  it('offers the session timeout only while a PIN is set', () => {
    renderView();
    openSecurity();
    const timeout = screen.getByLabelText('Session Timeout') as HTMLSelectElement;
    expect(timeout.disabled).toBe(true);
    expect(screen.getByText('Set PIN to enable')).toBeTruthy();
    expect(screen.getByRole('button', { name: 'Set PIN' })).toBeTruthy();
    expect(screen.queryByRole('button', { name: 'Remove' })).toBeNull();
  });

  it('a session timeout stored while no PIN is set still shows, as the idle lock reads it', () => {
    localStorage.setItem(SETTINGS_STORAGE_KEY, JSON.stringify({ sessionTimeout: '7' }));
    renderView();
    openSecurity();
    const timeout = screen.getByLabelText('Session Timeout') as HTMLSelectElement;
    expect(timeout.value).toBe('7');
    expect(timeout.selectedOptions[0].textContent).toBe('30 minutes (default)');
  });

  it('removing the PIN after the confirmation sets the timeout to "0"', async () => {
    localStorage.setItem('app-lock-pin', 'pbkdf2-sha256$1000$AAAAAAAAAAAAAAAAAAAAAA==$AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=');
    localStorage.setItem(SETTINGS_STORAGE_KEY, JSON.stringify({ sessionTimeout: '15' }));
    renderView();
    openSecurity();
    expect(screen.getByText('Active')).toBeTruthy();
    expect((screen.getByLabelText('Session Timeout') as HTMLSelectElement).disabled).toBe(false);
    fireEvent.click(screen.getByRole('button', { name: 'Remove' }));
    const [title, options] = vi.mocked(toast).mock.calls[0] as [string, { description: string; action: { label: string; onClick(): void } }];
    expect([title, options.description, options.action.label]).toEqual(['Remove lock PIN?', 'This will disable session timeout. Are you sure?', 'Remove']);
    expect(localStorage.getItem('app-lock-pin')).not.toBeNull();
    options.action.onClick();
    await waitFor(() => expect(storedRecord().sessionTimeout).toBe('0'));
    expect(localStorage.getItem('app-lock-pin')).toBeNull();
    expect(toast.success).toHaveBeenCalledWith('Lock PIN removed successfully.');
    expect(toast.warning).not.toHaveBeenCalled();
    expect(await screen.findByRole('button', { name: 'Set PIN' })).toBeTruthy();
  });

  it('shows no biometric switch outside the app window', () => {
    renderView();
    openSecurity();
    expect(screen.queryByRole('switch', { name: 'Biometric Login' })).toBeNull();
    expect(screen.getByRole('switch', { name: 'Two-Factor Auth' })).toBeTruthy();
  });
});

describe('the tabs', () => {
  it('move with the arrow keys, Home and End', () => {
    renderView();
    const tab = (name: string) => screen.getByRole('tab', { name });
    expect(tab('Account').getAttribute('aria-selected')).toBe('true');
    fireEvent.keyDown(tab('Account'), { key: 'ArrowRight' });
    expect(tab('Family').getAttribute('aria-selected')).toBe('true');
    expect(document.activeElement).toBe(tab('Family'));
    fireEvent.keyDown(tab('Family'), { key: 'End' });
    expect(tab('Data').getAttribute('aria-selected')).toBe('true');
    fireEvent.keyDown(tab('Data'), { key: 'ArrowRight' });
    expect(tab('Account').getAttribute('aria-selected')).toBe('true');
    fireEvent.keyDown(tab('Account'), { key: 'ArrowLeft' });
    expect(screen.getByRole('tabpanel').textContent).toContain('Storage Mode');
  });
});

describe('deleting the account', () => {
  it('is possible only with the exact text, and says so on Enter with another', async () => {
    const request = vi.spyOn(api, 'request');
    renderView();
    fireEvent.click(screen.getByRole('tab', { name: 'Data' }));
    fireEvent.click(screen.getByRole('button', { name: 'Delete' }));
    const field = screen.getByPlaceholderText('DELETE MY ACCOUNT');
    const confirm = screen.getByRole('button', { name: 'Delete Account Permanently' }) as HTMLButtonElement;
    fireEvent.change(field, { target: { value: 'delete my account' } });
    expect(confirm.disabled).toBe(true);
    fireEvent.keyDown(field, { key: 'Enter' });
    expect(screen.getByRole('alert').textContent).toBe('You must type "DELETE MY ACCOUNT" exactly');
    expect(request).not.toHaveBeenCalled();
    fireEvent.change(field, { target: { value: 'DELETE MY ACCOUNT' } });
    expect(confirm.disabled).toBe(false);
  });

  it('shows the service message and stays open when the service refuses', async () => {
    vi.spyOn(api, 'request').mockResolvedValue(
      new Response(JSON.stringify({ error: 'Invalid confirmation', message: 'Please type DELETE MY ACCOUNT to confirm' }), { status: 400 }),
    );
    renderView();
    fireEvent.click(screen.getByRole('tab', { name: 'Data' }));
    fireEvent.click(screen.getByRole('button', { name: 'Delete' }));
    fireEvent.change(screen.getByPlaceholderText('DELETE MY ACCOUNT'), { target: { value: 'DELETE MY ACCOUNT' } });
    fireEvent.click(screen.getByRole('button', { name: 'Delete Account Permanently' }));
    expect((await screen.findByRole('alert')).textContent).toBe('Please type DELETE MY ACCOUNT to confirm');
    const [path, options] = vi.mocked(api.request).mock.calls[0];
    expect([path, options?.method, options?.body]).toEqual(['/api/v1/users/account', 'DELETE', '{"confirmationText":"DELETE MY ACCOUNT"}']);
    expect(screen.getByRole('dialog', { name: 'Delete Account' })).toBeTruthy();
  });
});
