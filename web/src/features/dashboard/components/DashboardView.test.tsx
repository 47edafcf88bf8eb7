import { cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { addDays, format } from 'date-fns';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { DEFAULT_TASKS } from '@/features/checklist';
import { ProfileDataProvider } from '@/features/profile-data';
import { api } from '@/lib/api/api';
import { CommandBridge, installBridge, nativeBridge } from '@/lib/native/bridge';
import type { InvokeFn } from '@/lib/native/commands';
import { DashboardView } from './DashboardView';

// The dashboard against a fake native side holding a stored profile and two
// documents, and a service answering one activity: its figures come from
// what is stored, with no form of the editor ever mounted.

const day = (days: number) => format(addDays(new Date(), days), 'yyyy-MM-dd');

const PROFILE = {
  'personal.fullName': 'Ana Tester',
  'contact.email': 'ana@example.test',
  'assets.vehicles.count': '1',
  'assets.vehicles.0.makeModel': 'Toyota Corolla',
  'assets.vehicles.0.estimatedValue': '$25,000',
  'loans.creditCards.count': '1',
  'loans.creditCards.0.cardIssuer': 'ANZ',
  'loans.creditCards.0.currentBalance': '5000',
};

const FILES = [
  { id: 1, original_name: 'passport.pdf', size: 536_870_912, metadata: JSON.stringify({ expiryDate: day(3), importantDates: [] }) },
  { id: 2, original_name: 'licence.pdf', size: 0, metadata: JSON.stringify({ expiryDate: day(31), importantDates: [] }) },
];

const pageBridge = nativeBridge();
afterEach(() => {
  cleanup();
  installBridge(pageBridge);
  localStorage.clear();
});

function open() {
  const invoke = vi.fn(async (command: string) => {
    if (command === 'load_profile_data') return JSON.stringify(PROFILE);
    if (command === 'list_files_cmd') return FILES;
    return null;
  });
  installBridge(new CommandBridge('fake', invoke as unknown as InvokeFn));
  vi.spyOn(api, 'request').mockResolvedValue(
    new Response(JSON.stringify({ activities: [{ id: 'a1', eventType: 'section_update', createdAt: new Date().toISOString() }] }), { status: 200 }),
  );
  localStorage.setItem('checklist_tasks', JSON.stringify(DEFAULT_TASKS.map((task, i) => ({ ...task, completed: i < 7 }))));
  const navigate = vi.fn();
  render(
    <ProfileDataProvider>
      <DashboardView navigate={navigate} user={null} />
    </ProfileDataProvider>,
  );
  return navigate;
}

const card = (name: string) => within(screen.getByRole('region', { name }));
const percent = (name: string) => within(screen.getByRole('group', { name })).getByTestId('completion-percent').textContent;

describe('DashboardView', () => {
  it('shows completion, documents, activity and net worth from what is stored', async () => {
    const navigate = open();
    // personal 25 % × 8, assets 60 % × 5, loans 100 % × 3: 800 / 37
    await vi.waitFor(() => expect(percent('Information Profile')).toBe('22%'));
    expect(percent('Checklist')).toBe('50%');
    expect(screen.getByText('7 of 14 tasks')).toBeTruthy();
    expect(percent('Overall Completion')).toBe('30%');

    const money = card('Assets & Liabilities');
    await vi.waitFor(() => expect(within(money.getByRole('group', { name: 'Net Worth' })).getByText('$20,000')).toBeTruthy());
    expect(money.getByTestId('equity-ratio').textContent).toBe('80.0%');
    expect(money.getByRole('button', { name: 'View All (2 items)' })).toBeTruthy();

    const expiring = await screen.findByRole('region', { name: 'Documents Expiring Soon' });
    expect(within(expiring).getAllByRole('button').map((row) => row.textContent)).toEqual(['passport.pdf3d']);
    fireEvent.click(within(expiring).getByRole('button'));
    expect(navigate).toHaveBeenLastCalledWith('documents');

    const storage = card('Storage & Backup');
    expect(storage.getByText('2 documents')).toBeTruthy();
    expect(storage.getByText('50.0%')).toBeTruthy();
    expect(storage.getByText('512.0 MB of 1 GB')).toBeTruthy();

    fireEvent.click(await card('Recent Activity').findByRole('button', { name: /Updated section/ }));
    expect(navigate).toHaveBeenLastCalledWith('information-profile');
  });

  it('lists the events of a day chosen in the expanded calendar, and a second choice clears it', async () => {
    open();
    await screen.findByRole('region', { name: 'Documents Expiring Soon' });
    fireEvent.click(screen.getByRole('button', { name: 'Expand' }));
    const overlay = within(screen.getByRole('dialog', { name: 'Calendar' }));
    expect(overlay.getByText('Click on a date with events to view details')).toBeTruthy();
    const expiry = addDays(new Date(), 3);
    if (format(expiry, 'yyyy-MM') !== format(new Date(), 'yyyy-MM')) fireEvent.click(overlay.getByRole('button', { name: 'Next month' }));
    const dayButton = overlay.getByRole('button', { name: `${format(expiry, 'EEEE, MMMM d, yyyy')}, 1 event` });
    fireEvent.click(dayButton);
    const panel = within(overlay.getByRole('region', { name: 'Events on Selected Date' }));
    expect(panel.getByText('1 event')).toBeTruthy();
    expect(panel.getByText('passport.pdf')).toBeTruthy();
    expect(panel.getByText('Expires')).toBeTruthy();
    expect(overlay.getByText('Click the selected date again to deselect')).toBeTruthy();
    fireEvent.click(dayButton);
    expect(overlay.queryByRole('region', { name: 'Events on Selected Date' })).toBeNull();
  });
});
