import { cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { loadActivities } from '../api/activity';
import { ActivityHistoryView } from './ActivityHistoryView';

vi.mock('../api/activity', () => ({ loadActivities: vi.fn() }));

afterEach(() => cleanup());

const now = () => new Date().toISOString();

describe('ActivityHistoryView', () => {
  it('opens the view a linked event leads to, from a row that the keyboard reaches; other rows lead nowhere', async () => {
    vi.mocked(loadActivities).mockResolvedValue([
      { id: 1, eventType: 'share_revoke', metadata: { email: 'ben@example.test' }, ipAddress: '10.0.0.1', createdAt: now() },
      { id: 2, eventType: 'section_update_direct', metadata: { sectionName: 'assets' }, createdAt: now() },
      { id: 3, eventType: 'document_upload', metadata: {}, createdAt: now() },
    ]);
    const navigate = vi.fn();
    render(<ActivityHistoryView navigate={navigate} />);
    const list = await screen.findByRole('list', { name: 'Activities' });
    const buttons = within(list).getAllByRole('button');
    expect(buttons.map((button) => button.textContent)).toEqual([
      'Revoked share accessUser: ben@example.test10.0.0.1just now',
      'Updated section directlySection: assetsjust now',
    ]);
    expect(within(list).getByText('document upload')).toBeTruthy();
    fireEvent.click(buttons[0]);
    fireEvent.click(buttons[1]);
    fireEvent.click(within(list).getByText('document upload'));
    expect(navigate.mock.calls).toEqual([['sharing-access'], ['information-profile']]);
  });

  it('shows the empty state when there is no activity to show', async () => {
    vi.mocked(loadActivities).mockResolvedValue([]);
    render(<ActivityHistoryView />);
    expect(screen.getByText('Loading...')).toBeTruthy();
    await screen.findByText('No recent activity');
    expect(screen.getByText('• Change your password')).toBeTruthy();
  });
});
