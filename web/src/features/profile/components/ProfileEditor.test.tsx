import { act, cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ProfileDataProvider } from '@/features/profile-data';
import { CommandBridge, installBridge, nativeBridge } from '@/lib/native/bridge';
import type { InvokeFn } from '@/lib/native/commands';
import { ProfileEditor, type EditorStatus } from './ProfileEditor';
import { TOUR_COMPLETED_KEY } from '../model/tourSteps';

// The editor against a fake native side whose store holds one profile text, with
// real timers: the load takes its 600 ms attempts, the autosave its 500 ms.

interface FakeStore {
  text: string | null;
  failLoads: number;
  saves: Record<string, unknown>[];
}

function installStore(store: FakeStore) {
  const invoke = vi.fn(async (command: string, args?: Record<string, unknown>) => {
    switch (command) {
      case 'load_profile_data':
        if (store.failLoads > 0) {
          store.failLoads -= 1;
          throw 'file is not a database';
        }
        return store.text;
      case 'save_profile_data':
        store.text = String(args?.profileJson);
        store.saves.push(JSON.parse(store.text) as Record<string, unknown>);
        return null;
      default:
        return null;
    }
  });
  installBridge(new CommandBridge('fake', invoke as unknown as InvokeFn));
  return invoke;
}

/** The editor as the root layout holds it, inside the statement entries' context. */
function renderEditor(onSyncStatusChange: (status: EditorStatus) => void = () => {}) {
  return render(
    <ProfileDataProvider>
      <ProfileEditor onSyncStatusChange={onSyncStatusChange} />
    </ProfileDataProvider>,
  );
}

// Queries stay inside the personal panel: the editor holds every panel, and
// role queries over all of them are slow in jsdom on a busy machine.
const personal = () => within(document.querySelector<HTMLElement>('section[data-panel="personal-info"]')!);
const field = (label: string) => personal().getByLabelText(label) as HTMLInputElement;
const loaded = () => !document.body.textContent?.includes('Loading your profile');
const sleep = (ms: number) => act(() => new Promise<void>((resolve) => setTimeout(resolve, ms)));

const pageBridge = nativeBridge();
beforeEach(() => localStorage.setItem(TOUR_COMPLETED_KEY, 'true'));
afterEach(() => {
  cleanup();
  installBridge(pageBridge);
  localStorage.clear();
});

describe('ProfileEditor', () => {
  it('fills the personal panel from the stored profile without saving, and saves an edit with every field', async () => {
    const stored = {
      'personal.fullName': 'Ana Tester',
      'personal.dateOfBirth': '5/3/1980',
      'personal.maritalStatus': 'married',
      will: 'yes',
      'personal.emergency.count': '2',
      'personal.emergency.1.fullName': 'Kim',
      _lastModified: 1,
    };
    const store: FakeStore = { text: JSON.stringify(stored), failLoads: 0, saves: [] };
    const invoke = installStore(store);
    const status = vi.fn();
    const view = renderEditor(status);

    await waitFor(() => expect(loaded()).toBe(true), { timeout: 10_000 });
    expect(field('Full Legal Name *').value).toBe('Ana Tester');
    expect((personal().getByLabelText('Marital Status') as HTMLSelectElement).value).toBe('married');
    expect((personal().getAllByRole('radio', { name: 'Yes' })[1] as HTMLInputElement).checked).toBe(true);
    expect(personal().getByRole('combobox', { name: 'Select month' }).textContent).toBe('March');
    const contacts = personal().getAllByRole('region', { name: /^Emergency Contact \d$/ });
    expect(contacts).toHaveLength(2);
    expect((contacts[1].querySelector('[name="personal.emergency.1.fullName"]') as HTMLInputElement).value).toBe('Kim');
    expect(invoke).toHaveBeenCalledWith('maybe_snapshot_profile_cmd', { stableDays: 3 });

    await sleep(700);
    expect(store.saves).toEqual([]);

    fireEvent.input(field('Place of Birth'), { target: { value: 'Auckland' } });
    await sleep(700);
    expect(store.saves).toHaveLength(1);
    const { _lastModified, ...saved } = store.saves[0];
    expect(typeof _lastModified).toBe('number');
    expect(saved).toMatchObject({
      'personal.fullName': 'Ana Tester',
      'personal.placeOfBirth': 'Auckland',
      'personal.dateOfBirth': '5/3/1980',
      'personal.maritalStatus': 'married',
      will: 'yes',
      'personal.emergency.count': '2',
      'personal.emergency.0.fullName': '',
      'personal.emergency.1.fullName': 'Kim',
    });
    expect('power-attorney' in saved).toBe(false);
    expect(screen.getByTestId('last-saved').textContent).toMatch(/^Saved at /);
    expect(status).toHaveBeenCalledWith({ isSavingLocal: true, isSyncingCloud: false, lastCloudSyncAt: null });

    view.unmount();
    await sleep(50);
    expect(store.saves).toHaveLength(1);
  });

  it('drops the fields of list items beyond a lowered count at the next save', async () => {
    const store: FakeStore = { text: '{}', failLoads: 0, saves: [] };
    installStore(store);
    renderEditor();
    await waitFor(() => expect(loaded()).toBe(true), { timeout: 10_000 });

    const count = personal().getByLabelText('How many emergency contacts would you like to add?');
    fireEvent.change(count, { target: { value: '2' } });
    const names = () => personal().getAllByLabelText('Full Name') as HTMLInputElement[];
    expect(names()).toHaveLength(2);
    fireEvent.input(names()[0], { target: { value: 'First' } });
    fireEvent.input(names()[1], { target: { value: 'Second' } });
    fireEvent.change(count, { target: { value: '1' } });
    expect(names()).toHaveLength(1);
    await sleep(700);
    expect(store.saves).toHaveLength(1);
    expect(store.saves[0]).toMatchObject({ 'personal.emergency.count': '1', 'personal.emergency.0.fullName': 'First' });
    expect(Object.keys(store.saves[0]).filter((key) => key.startsWith('personal.emergency.1.'))).toEqual([]);
  });

  it('says when the profile cannot be loaded, saves nothing over it, and loads it on retry', async () => {
    // Every read fails until the retry (the assets panel reads once on its own as well).
    const store: FakeStore = { text: JSON.stringify({ 'personal.fullName': 'Ana' }), failLoads: Infinity, saves: [] };
    installStore(store);
    const view = renderEditor();
    const alert = (await screen.findByText('Your profile could not be loaded.', {}, { timeout: 10_000 })).closest('[role="alert"]')!;
    expect(alert.textContent).toContain('Your profile could not be loaded.');
    expect(alert.textContent).toContain('file is not a database');
    expect(field('Full Legal Name *').matches(':disabled')).toBe(true);

    store.failLoads = 0;
    fireEvent.click(screen.getByRole('button', { name: 'Try Again' }));
    await waitFor(() => expect(field('Full Legal Name *').value).toBe('Ana'), { timeout: 10_000 });
    await waitFor(() => expect(document.querySelector('[role="alert"]')).toBeNull(), { timeout: 10_000 });
    expect(field('Full Legal Name *').matches(':disabled')).toBe(false);
    view.unmount();
    expect(store.saves).toEqual([]);
  });

  it('shows the business sub-views only while the profile has a business', async () => {
    installStore({ text: JSON.stringify({ 'business.hasBusiness': 'Yes' }), failLoads: 0, saves: [] });
    renderEditor();
    await screen.findByRole('button', { name: 'Business Assets' }, { timeout: 10_000 });
    expect(screen.getByRole('button', { name: 'Business Liabilities' })).toBeTruthy();
    const sidebar = screen.getByRole('navigation', { name: 'Profile sections' });
    expect(Array.from(sidebar.querySelectorAll('h2')).map((heading) => heading.textContent)).toEqual([
      'PERSONAL',
      'FINANCIAL',
      'PROFESSIONAL',
      'ESTATE & LEGACY',
    ]);
    expect(sidebar.querySelectorAll('button')).toHaveLength(13);
  });
});
