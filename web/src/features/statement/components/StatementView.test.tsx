// The statement view against the in-memory native side: figures from the
// stored profile on the first open, manual items and detail fields kept
// across a new page, and what the user sees when the profile cannot be read.
import { cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ProfileDataProvider } from '@/features/profile-data';
import { installBridge, type NativeBridge } from '@/lib/native/bridge';
import { createFakeBridge, FakeNative } from '@/lib/native/fakeBridge';
import { toasts } from '@/test/toastRecorder';
import { StatementView } from './StatementView';

vi.mock('sonner', () => import('@/test/toastRecorder'));

const PROFILE = {
  'assets.vehicles.count': '1',
  'assets.vehicles.0.makeModel': 'Toyota Hilux',
  'assets.vehicles.0.estimatedValue': '$300,000',
  'loans.creditCards.count': '1',
  'loans.creditCards.0.cardIssuer': 'ANZ Visa',
  'loans.creditCards.0.lastFourDigits': '1234',
  'loans.creditCards.0.currentBalance': '450,000',
};

let native: FakeNative;
let previous: NativeBridge;
const navigate = vi.fn();

beforeEach(() => {
  native = new FakeNative();
  native.profileText = JSON.stringify(PROFILE);
  previous = installBridge(createFakeBridge(native));
  localStorage.clear();
  toasts.length = 0;
  navigate.mockReset();
});

afterEach(() => {
  cleanup();
  installBridge(previous);
});

/** A new page: a fresh bridge and provider, as after a reload (the native side stays). */
function openPage() {
  cleanup();
  installBridge(createFakeBridge(native));
  return render(
    <ProfileDataProvider>
      <StatementView navigate={navigate} />
    </ProfileDataProvider>,
  );
}

const card = (name: string) => screen.getByRole('group', { name });
const field = <T extends HTMLElement = HTMLInputElement>(label: string) => screen.getByLabelText(label) as T;

/** Opens an item's detail screen and waits until its kept fields have been read. */
async function openDetails(name: RegExp | string) {
  fireEvent.click(await within(region('Liabilities')).findByRole('button', { name }));
  await waitFor(() => expect(field('Lender/Creditor').disabled).toBe(false));
}
const region = (name: string) => screen.getByRole('region', { name });

async function addItem(button: string, fields: { category: string; name: string; value: string; description?: string }) {
  fireEvent.click(within(region(button === 'Add Asset' ? 'Assets' : 'Liabilities')).getByRole('button', { name: button }));
  const dialog = await screen.findByRole('dialog');
  fireEvent.change(within(dialog).getByLabelText('Category'), { target: { value: fields.category } });
  fireEvent.change(within(dialog).getByLabelText('Name'), { target: { value: fields.name } });
  fireEvent.change(within(dialog).getByLabelText('Description'), { target: { value: fields.description ?? '' } });
  fireEvent.change(within(dialog).getByLabelText('Value ($)'), { target: { value: fields.value } });
  fireEvent.click(within(dialog).getByRole('button', { name: button }));
  return dialog;
}

describe('StatementView', () => {
  it('shows the stored profile figures on the first open, before any form published them', async () => {
    openPage();
    await waitFor(() => expect(within(card('Net Worth')).getByText('-$150,000')).toBeTruthy());
    expect(within(card('Net Worth')).getByText('-$150,000').className).toContain('text-red-600');
    expect(within(card('Total Assets')).getByText('$300,000')).toBeTruthy();
    expect(screen.getByTestId('equity-ratio').textContent).toBe('-50.0%');
    expect(within(region('Equity Ratio')).getByRole('meter').getAttribute('aria-valuenow')).toBe('0');
    expect(within(region('Liabilities')).getByText('ANZ Visa')).toBeTruthy();
    expect(native.calls.filter((call) => call.command === 'load_profile_data')).toHaveLength(1);
  });

  it('says when the profile cannot be read, and reads it again on Try Again', async () => {
    native.failures.set('load_profile_data', 'file is not a database');
    openPage();
    const alert = await screen.findByRole('alert');
    expect(alert.textContent).toContain('file is not a database');
    expect(within(card('Net Worth')).getByText('$0')).toBeTruthy();
    native.failures.delete('load_profile_data');
    fireEvent.click(within(alert).getByRole('button', { name: 'Try Again' }));
    await waitFor(() => expect(within(card('Net Worth')).getByText('-$150,000')).toBeTruthy());
    expect(screen.queryByRole('alert')).toBeNull();
  });

  it('keeps manual items across a new page, after the profile entries, and forgets a removed one', async () => {
    openPage();
    await within(card('Net Worth')).findByText('-$150,000');
    await addItem('Add Asset', { category: 'Personal Property', name: ' Painting ', value: '1500', description: 'Oil' });
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
    await addItem('Add Liability', { category: 'Student Loan', name: 'StudyLink', value: '20000' });
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());

    openPage();
    await within(card('Net Worth')).findByText('-$168,500');
    const names = within(region('Assets')).getAllByRole('listitem').map((row) => row.textContent);
    expect(names.slice(0, 2)).toEqual(['VehiclesToyota Hilux$300,000', 'Personal PropertyPainting$1,500']);

    fireEvent.click(within(region('Assets')).getByRole('button', { name: 'Remove Painting' }));
    await within(card('Net Worth')).findByText('-$170,000');
    openPage();
    await within(card('Net Worth')).findByText('-$170,000');
    expect(within(region('Assets')).queryByText('Painting')).toBeNull();
  });

  it.each([
    ['a value of 0', { value: '0' }],
    ['a name of blanks', { name: '   ' }],
  ])('refuses a manual item with %s: the card stays open and says what to fix', async (_, change) => {
    openPage();
    await within(card('Net Worth')).findByText('-$150,000');
    const dialog = await addItem('Add Asset', { category: 'Other', name: 'Boat', value: '10', ...change });
    expect(within(dialog).getByRole('alert').textContent).toContain('a value above $0');
    const assets = screen.getByRole('group', { name: 'Total Assets', hidden: true });
    expect(within(assets).getByText('$300,000')).toBeTruthy();
    expect(localStorage.length).toBe(0);
  });

  it('keeps a detail field across a new page; Cancel drops what was typed, Back keeps it', async () => {
    openPage();
    await openDetails(/ANZ Visa/);
    expect(screen.getByRole('heading', { name: 'ANZ Visa' })).toBeTruthy();
    expect(field<HTMLTextAreaElement>('Description').value).toBe('Ending 1234');
    fireEvent.change(field('Lender/Creditor'), { target: { value: 'ANZ Bank' } });
    fireEvent.change(field('Payment Frequency'), { target: { value: 'Fortnightly' } });
    fireEvent.click(screen.getByRole('button', { name: 'Save Changes' }));
    await waitFor(() => expect(toasts).toContainEqual({ kind: 'success', title: 'Changes saved', description: undefined }));

    fireEvent.change(field('Additional Notes'), { target: { value: 'typed, then cancelled' } });
    fireEvent.click(screen.getByRole('button', { name: 'Cancel' }));
    expect(screen.getByRole('table', { name: 'Liabilities' })).toBeTruthy();

    openPage();
    await openDetails(/ANZ Visa/);
    expect(field('Lender/Creditor').value).toBe('ANZ Bank');
    expect(field<HTMLSelectElement>('Payment Frequency').value).toBe('Fortnightly');
    expect(field<HTMLTextAreaElement>('Additional Notes').value).toBe('');

    fireEvent.change(field('Additional Notes'), { target: { value: 'kept by Back' } });
    fireEvent.click(screen.getByRole('button', { name: 'Back to Liabilities' }));
    fireEvent.click(screen.getByRole('button', { name: 'ANZ Visa' }));
    await waitFor(() => expect(field<HTMLTextAreaElement>('Additional Notes').value).toBe('kept by Back'));

    fireEvent.change(field('Interest Rate (%)'), { target: { value: '19.95' } });
    fireEvent.click(screen.getByRole('button', { name: 'Upload Documents' }));
    await waitFor(() => expect(navigate).toHaveBeenCalledWith('documents'));
    openPage();
    await openDetails(/ANZ Visa/);
    expect(field('Interest Rate (%)').value).toBe('19.95');
    // Kept in the record beside the profile, not in the profile or in local storage.
    expect(native.records.get('statement-item-details')).toContain('ANZ Bank');
    expect(native.profileText).not.toContain('ANZ Bank');
    expect(localStorage.length).toBe(0);
  });

  it('moves details left in local storage into the kept record, and keeps the fields locked while they cannot be read', async () => {
    const key = JSON.stringify(['information-profile:liabilities', 'credit-card-0', 'ANZ Visa']);
    localStorage.setItem('statement-item-details', JSON.stringify({ [key]: { lender: 'Old Lender' } }));
    native.failures.set('load_local_record_cmd', 'database is locked');
    openPage();
    fireEvent.click(await within(region('Liabilities')).findByRole('button', { name: /ANZ Visa/ }));
    const alert = await screen.findByRole('alert');
    expect(alert.textContent).toContain('database is locked');
    expect(field('Lender/Creditor').disabled).toBe(true);
    expect((screen.getByRole('button', { name: 'Save Changes' }) as HTMLButtonElement).disabled).toBe(true);

    native.failures.delete('load_local_record_cmd');
    fireEvent.click(within(alert).getByRole('button', { name: 'Try Again' }));
    await waitFor(() => expect(field('Lender/Creditor').value).toBe('Old Lender'));
    expect(localStorage.getItem('statement-item-details')).toBeNull();
    expect(JSON.parse(native.records.get('statement-item-details') ?? '{}')).toEqual({ [key]: { lender: 'Old Lender' } });
  });

  it('lists each view with its scope, total and source badges', async () => {
    native.profileText = JSON.stringify({
      ...PROFILE,
      'businessAssets.0.businessName': 'Acme Ltd',
      'businessAssets.0.assetType': 'Equipment',
      'businessAssets.0.totalValue': '200000',
      'businessAssets.0.ownershipPercentage': '50',
    });
    openPage();
    await within(card('Net Worth')).findByText('-$150,000');
    fireEvent.click(screen.getByRole('button', { name: 'Combined' }));
    await within(card('Net Worth')).findByText('-$50,000');
    fireEvent.click(within(region('Assets')).getByRole('button', { name: 'Assets' }));
    expect(screen.getByText('All Assets · Total: $400,000')).toBeTruthy();
    const rows = within(screen.getByRole('table', { name: 'Assets' })).getAllByRole('row').slice(1);
    expect(rows.map((row) => within(row).getAllByRole('cell')[4].textContent)).toEqual(['Personal', 'Business']);
    fireEvent.click(screen.getByRole('button', { name: 'Back' }));
    fireEvent.click(screen.getByRole('button', { name: 'Business' }));
    await within(card('Net Worth')).findByText('$100,000');
  });
});
