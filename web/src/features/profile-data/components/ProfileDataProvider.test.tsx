// The manual items across a new page: kept in the native record beside the
// profile, read when a view that shows them asks, written at every change
// once read, never written over when the stored record cannot be read, and
// moved out of the local storage where earlier versions kept them.
import { act, cleanup, render, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installBridge, type NativeBridge } from '@/lib/native/bridge';
import { createFakeBridge, FakeNative } from '@/lib/native/fakeBridge';
import { toasts } from '@/test/toastRecorder';
import { MANUAL_ITEMS_KEY } from '../model/manualItems';
import { ProfileDataProvider, useProfileData, type ProfileDataValue } from './ProfileDataProvider';

vi.mock('sonner', () => import('@/test/toastRecorder'));

const ASIDE = `${MANUAL_ITEMS_KEY}-unreadable`;

let data: ProfileDataValue;
function Probe() {
  // eslint-disable-next-line react-hooks/globals -- the probe hands the provider's value to the test
  data = useProfileData();
  return null;
}

/** A new page: a fresh bridge and provider, as after a reload (the native side stays). */
function openPage() {
  cleanup();
  installBridge(createFakeBridge(native));
  render(
    <ProfileDataProvider>
      <Probe />
    </ProfileDataProvider>,
  );
}

/** A new page whose view shows the manual items, once they have been read. */
async function openReadPage() {
  openPage();
  const reads = native.callsOf('load_local_record_cmd').length;
  act(() => data.loadManualItems());
  await waitFor(() => expect(native.callsOf('load_local_record_cmd').length).toBeGreaterThan(reads));
  // The read and what follows it (a move out of local storage) settle.
  await act(() => new Promise((resolve) => setTimeout(resolve, 0)));
}

let native: FakeNative;
let previous: NativeBridge;

beforeEach(() => {
  native = new FakeNative();
  previous = installBridge(createFakeBridge(native));
  localStorage.clear();
  toasts.length = 0;
});
afterEach(() => {
  cleanup();
  installBridge(previous);
});

const boat = { id: 'manual:asset-1', category: 'Vehicles', name: 'Boat', value: 9000 };
const loan = { id: 'manual:liability-2', category: 'Student Loan', name: 'StudyLink', value: 20000 };
const house = { 'owns-real-estate': 'yes', 'assets.realEstate.0.address': '1 Queen St', 'assets.realEstate.0.estimatedValue': '800000' };
const stored = () => JSON.parse(native.records.get(MANUAL_ITEMS_KEY) ?? 'null');

describe('manual items kept on this computer', () => {
  it('come back on a new page after the profile entries, and the last removal removes the record', async () => {
    await openReadPage();
    act(() => data.addManualAsset(boat));
    act(() => data.addManualLiability(loan));
    await waitFor(() => expect(stored()).toEqual({ assets: [boat], liabilities: [loan] }));
    expect(localStorage.length).toBe(0);

    await openReadPage();
    act(() => data.publishStored(house));
    expect(data.assets.map((item) => `${item.source} ${item.name}`)).toEqual([
      'information-profile:assets 1 Queen St',
      'manual:asset Boat',
    ]);
    expect(data.liabilities).toEqual([{ ...loan, source: 'manual:liability' }]);

    act(() => data.removeManualAsset(boat.id));
    act(() => data.removeManualLiability(loan.id));
    await waitFor(() => expect(native.records.has(MANUAL_ITEMS_KEY)).toBe(false));
  });

  it('are not read on a page that does not show them, and a page that only reads them writes nothing', async () => {
    const text = JSON.stringify({ assets: [boat], liabilities: [], extra: 'kept as is' });
    native.records.set(MANUAL_ITEMS_KEY, text);
    openPage();
    act(() => data.publishStored(house));
    await act(() => Promise.resolve());
    expect(native.calls).toEqual([]);

    await openReadPage();
    act(() => data.publishStored(house));
    expect(data.assets.map((item) => item.name)).toEqual(['1 Queen St', 'Boat']);
    expect(native.callsOf('save_local_record_cmd')).toEqual([]);
    expect(native.records.get(MANUAL_ITEMS_KEY)).toBe(text);
  });

  it('sets an unreadable record aside instead of writing over it', async () => {
    native.records.set(MANUAL_ITEMS_KEY, '{"assets": [ broken');
    await openReadPage();
    expect(data.assets).toEqual([]);
    expect(native.records.get(MANUAL_ITEMS_KEY)).toBe('{"assets": [ broken');
    act(() => data.addManualAsset(boat));
    await waitFor(() => expect(stored()?.assets).toHaveLength(1));
    expect(native.records.get(ASIDE)).toBe('{"assets": [ broken');
  });

  it('move out of local storage once, joined with the kept ones, the unreadable record too', async () => {
    native.records.set(MANUAL_ITEMS_KEY, JSON.stringify({ assets: [boat], liabilities: [] }));
    native.records.set(ASIDE, 'old garbage');
    const moved = { id: 'manual:asset-3', category: 'Other', name: 'Piano', value: 4000 };
    localStorage.setItem(MANUAL_ITEMS_KEY, JSON.stringify({ assets: [boat, moved], liabilities: [loan] }));
    localStorage.setItem(ASIDE, 'older garbage');
    localStorage.setItem('app-theme', 'dark');

    await openReadPage();
    expect(data.assets.map((item) => item.name)).toEqual(['Boat', 'Piano']);
    expect(data.liabilities.map((item) => item.name)).toEqual(['StudyLink']);
    expect(stored()).toEqual({ assets: [boat, moved], liabilities: [loan] });
    expect(native.records.get(ASIDE)).toBe('old garbage\nolder garbage');
    expect(localStorage.getItem(MANUAL_ITEMS_KEY)).toBeNull();
    expect(localStorage.getItem(ASIDE)).toBeNull();
    expect(localStorage.getItem('app-theme')).toBe('dark');

    // Once: a later page finds nothing left to move.
    const saves = native.callsOf('save_local_record_cmd').length;
    await openReadPage();
    expect(native.callsOf('save_local_record_cmd')).toHaveLength(saves);
  });

  it('leave local storage alone when the move fails, and keep what was added until they can be read', async () => {
    const left = JSON.stringify({ assets: [boat], liabilities: [] });
    localStorage.setItem(MANUAL_ITEMS_KEY, left);
    native.failures.set('save_local_record_cmd', 'database is locked');
    await openReadPage();
    expect(toasts.map((toast) => toast.title)).toEqual(['Your manual items could not be read']);
    expect(toasts[0].description).toContain('database is locked');
    expect(localStorage.getItem(MANUAL_ITEMS_KEY)).toBe(left);
    act(() => data.addManualLiability(loan));
    await act(() => Promise.resolve());
    expect(native.records.size).toBe(0);

    native.failures.delete('save_local_record_cmd');
    act(() => data.loadManualItems());
    await waitFor(() => expect(stored()).toEqual({ assets: [boat], liabilities: [loan] }));
    expect(data.assets.map((item) => item.name)).toEqual(['Boat']);
    expect(localStorage.getItem(MANUAL_ITEMS_KEY)).toBeNull();
  });

  it('says so when the record cannot be written, and shows the item until the page reloads', async () => {
    await openReadPage();
    native.failures.set('save_local_record_cmd', 'disk I/O error');
    act(() => data.addManualAsset(boat));
    await waitFor(() => expect(toasts.map((toast) => toast.title)).toEqual(['Your manual items could not be saved on this computer']));
    expect(data.assets).toHaveLength(1);
  });
});
