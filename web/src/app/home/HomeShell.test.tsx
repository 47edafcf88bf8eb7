// The home page's table of views drives the view switch, the sidebar and the
// palette's pages: a view added to the table is offered in all three.
import { cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { Users } from 'lucide-react';
import { lazy } from 'react';
import { MemoryRouter } from 'react-router';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { TooltipProvider } from '@/components/ui/tooltip';
import { NotificationCenter } from '@/features/notifications';
import { ProfileDataProvider } from '@/features/profile-data';
import { SyncStatusProvider } from '@/features/sync-status';
import type { ViewId } from '@/lib/homeNavigation';
import { HomeShell } from './HomeShell';
import { HOME_VIEWS, type HomeView } from './views';

vi.mock('@/features/auth', () => ({
  useAuth: () => ({
    user: { email: 'ana@example.test' },
    loading: false,
    refreshUser: async () => null,
    logout: async () => {},
  }),
}));

// A view whose id the union does not have yet: the shell itself reads only the table it is given.
const FAMILY_VIEW: HomeView = {
  id: 'family' as ViewId,
  label: 'Family',
  icon: Users,
  sidebar: { group: 2 },
  component: lazy(async () => ({ default: () => <h1>Your family group</h1> })),
  palette: { id: 'family', title: 'Family', description: 'Members of your family group', keywords: ['relatives', 'members'] },
};

const quietCenter = () =>
  new NotificationCenter({
    getNotifications: async () => [],
    markNotificationAsRead: async () => ({}),
    acceptFamilyInviteByToken: async () => ({}),
    declineFamilyInviteByToken: async () => ({}),
  });

function renderShell(views: readonly HomeView[]) {
  return render(
    <MemoryRouter initialEntries={['/home']}>
      <TooltipProvider>
        <ProfileDataProvider>
          <SyncStatusProvider>
            <HomeShell views={views} notifications={quietCenter()} />
          </SyncStatusProvider>
        </ProfileDataProvider>
      </TooltipProvider>
    </MemoryRouter>,
  );
}

afterEach(cleanup);

const sidebar = () => within(screen.getByRole('navigation', { name: 'Sidebar' }));
/** The sidebar once its entries are drawn (they follow its frame). */
async function filledSidebar() {
  await sidebar().findByRole('button', { name: 'Settings' });
  return sidebar();
}
const shownView = () => document.querySelector('main')?.getAttribute('data-view');

describe('HomeShell', () => {
  it('offers the views of its table in the sidebar, in order, and shows the chosen one', async () => {
    renderShell(HOME_VIEWS);
    const labels = (await filledSidebar())
      .getAllByRole('button')
      .map((button) => button.getAttribute('aria-label'));
    expect(labels).toEqual([
      'Search',
      'Dashboard',
      'Checklist',
      'Documents',
      'Information Profile',
      'Assets & Liabilities',
      'Sharing & Access',
      'Activity History',
      'Settings',
      'Notifications',
      'Account',
    ]);
    expect(shownView()).toBe('dashboard');
    await screen.findByRole('heading', { name: 'Dashboard' });
    fireEvent.click(sidebar().getByRole('button', { name: 'Activity History' }));
    await screen.findByRole('heading', { name: 'Activity History' });
    expect(shownView()).toBe('activity-history');
  });

  it('takes a view added to the table into the sidebar, the view switch and the palette', async () => {
    renderShell([...HOME_VIEWS, FAMILY_VIEW]);
    fireEvent.click((await filledSidebar()).getByRole('button', { name: 'Family' }));
    await screen.findByRole('heading', { name: 'Your family group' });
    expect(sidebar().getByRole('button', { name: 'Family' }).getAttribute('aria-current')).toBe('page');

    fireEvent.click(sidebar().getByRole('button', { name: 'Dashboard' }));
    await screen.findByRole('heading', { name: 'Dashboard' });
    fireEvent.keyDown(window, { key: 'k', ctrlKey: true });
    fireEvent.change(await screen.findByPlaceholderText('Search everything...'), { target: { value: 'relatives' } });
    const option = await screen.findByRole('option', { name: /Members of your family group/ });
    fireEvent.click(option);
    await screen.findByRole('heading', { name: 'Your family group' });
    expect(shownView()).toBe('family');
  });

  it('keeps each sidebar button the same element when the pointer comes in, so a quick click still lands', async () => {
    renderShell(HOME_VIEWS);
    const button = (await filledSidebar()).getByRole('button', { name: 'Documents' });
    fireEvent.mouseEnter(screen.getByRole('navigation', { name: 'Sidebar' }));
    expect(await sidebar().findByText('Documents')).toBeTruthy();
    expect(sidebar().getByRole('button', { name: 'Documents' })).toBe(button);
    expect(button.isConnected).toBe(true);
    fireEvent.click(button);
    expect(shownView()).toBe('documents');
  });
});
