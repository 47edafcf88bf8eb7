// The manual items across a new page: restored from local storage by the
// provider, written at every change, and never written over when the
// stored record cannot be read.
import { act, cleanup, render } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { toasts } from '@/test/toastRecorder';
import { MANUAL_ITEMS_KEY } from '../model/manualItems';
import { ProfileDataProvider, useProfileData, type ProfileDataValue } from './ProfileDataProvider';

vi.mock('sonner', () => import('@/test/toastRecorder'));

let data: ProfileDataValue;
function Probe() {
  data = useProfileData();
  return null;
}

function openPage() {
  cleanup();
  render(
    <ProfileDataProvider>
      <Probe />
    </ProfileDataProvider>,
  );
}

beforeEach(() => {
  localStorage.clear();
  toasts.length = 0;
});
afterEach(() => cleanup());

const boat = { id: 'manual:asset-1', category: 'Vehicles', name: 'Boat', value: 9000 };
const loan = { id: 'manual:liability-2', category: 'Student Loan', name: 'StudyLink', value: 20000 };
const house = { 'owns-real-estate': 'yes', 'assets.realEstate.0.address': '1 Queen St', 'assets.realEstate.0.estimatedValue': '800000' };

describe('manual items kept on this computer', () => {
  it('come back on a new page after the profile entries, and the last removal clears the record', () => {
    openPage();
    act(() => data.addManualAsset(boat));
    act(() => data.addManualLiability(loan));
    expect(JSON.parse(localStorage.getItem(MANUAL_ITEMS_KEY) ?? '')).toEqual({ assets: [boat], liabilities: [loan] });

    openPage();
    act(() => data.publishStored(house));
    expect(data.assets.map((item) => `${item.source} ${item.name}`)).toEqual([
      'information-profile:assets 1 Queen St',
      'manual:asset Boat',
    ]);
    expect(data.liabilities).toEqual([{ ...loan, source: 'manual:liability' }]);

    act(() => data.removeManualAsset(boat.id));
    act(() => data.removeManualLiability(loan.id));
    expect(localStorage.getItem(MANUAL_ITEMS_KEY)).toBeNull();
  });

  it('leaves the record alone when a page only reads it', () => {
    const stored = JSON.stringify({ assets: [boat], liabilities: [], extra: 'kept as is' });
    localStorage.setItem(MANUAL_ITEMS_KEY, stored);
    openPage();
    act(() => data.publishStored(house));
    expect(localStorage.getItem(MANUAL_ITEMS_KEY)).toBe(stored);
  });

  it('sets an unreadable record aside instead of writing over it', () => {
    localStorage.setItem(MANUAL_ITEMS_KEY, '{"assets": [ broken');
    openPage();
    expect(data.assets).toEqual([]);
    expect(localStorage.getItem(MANUAL_ITEMS_KEY)).toBe('{"assets": [ broken');
    act(() => data.addManualAsset(boat));
    expect(localStorage.getItem(`${MANUAL_ITEMS_KEY}-unreadable`)).toBe('{"assets": [ broken');
    expect(JSON.parse(localStorage.getItem(MANUAL_ITEMS_KEY) ?? '').assets).toHaveLength(1);
  });

  it('says so when local storage refuses the write', () => {
    openPage();
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new DOMException('full', 'QuotaExceededError');
    });
    act(() => data.addManualAsset(boat));
    expect(toasts.map((toast) => toast.title)).toEqual(['Your manual items could not be saved on this computer']);
    expect(data.assets).toHaveLength(1);
  });
});
