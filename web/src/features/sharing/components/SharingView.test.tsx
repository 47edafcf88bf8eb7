import { cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ApiError } from '@/lib/api/errors';
import { sharesApi } from '../api/shares';
import { loadSharingData } from '../api/sharing';
import { SharingView } from './SharingView';

vi.mock('../api/sharing', async (importOriginal) => ({
  ...(await importOriginal<typeof import('../api/sharing')>()),
  loadSharingData: vi.fn(),
}));

const section = (id: string, sectionName: string) => ({ id, sectionName, updatedAt: '2024-05-01T10:00:00Z' });

beforeEach(() => {
  localStorage.setItem('section_dek_s1', JSON.stringify({ encryptedDek: 'k', dekNonce: 'n' }));
  vi.mocked(loadSharingData).mockClear();
  vi.mocked(loadSharingData).mockResolvedValue({
    mine: [section('s1', 'assets'), section('s2', 'checklist')],
    shared: [],
    outgoing: {
      recipients: [
        {
          email: 'kim@example.test',
          shares: [
            { shareId: 'sh1', sectionName: 'assets', role: 'suggester', revoked: false },
            { shareId: 'sh2', sectionName: 'loans', role: 'viewer', revoked: true },
          ],
        },
      ],
    },
  });
});

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
  localStorage.clear();
});

describe('SharingView', () => {
  it("warns about the checklist's section, which has no key here, and shows each share's role and state", async () => {
    render(<SharingView />);
    expect(await screen.findByText('Some sections are missing encryption keys locally.')).toBeTruthy();
    expect(screen.getByText('2 sections available to share')).toBeTruthy();
    const people = screen.getByRole('region', { name: 'People With Access' });
    const [assets, loans] = within(people).getAllByRole('listitem');
    expect(assets.textContent).toMatch(/assets.*Suggester.*Revoke/);
    expect(loans.textContent).toMatch(/loans.*Viewer.*Revoked/);
    expect(within(loans).queryByRole('button', { name: 'Revoke' })).toBeNull();
  });

  it('shows a failed revoke as the load failure, and loads again on "Try Again"', async () => {
    vi.spyOn(sharesApi, 'revokeShare').mockRejectedValue(new ApiError(403, { error: 'Forbidden' }));
    render(<SharingView />);
    fireEvent.click(await screen.findByRole('button', { name: 'Revoke' }));
    expect(await screen.findByText('Failed to load sharing data: Forbidden')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Try Again' }));
    expect(await screen.findByRole('heading', { name: 'Share Your Information Profile' })).toBeTruthy();
    expect(loadSharingData).toHaveBeenCalledTimes(2);
  });
});
