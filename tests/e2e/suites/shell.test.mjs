// The application shell: the command palette, the notification poll, the
// not-found page.
import { beforeEach, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import {
  BRIDGE_URL,
  closePage,
  cloud,
  cloudRequests,
  newPage,
  onPage,
  registerAccount,
  resetAll,
  showingView,
  signInWithPassword,
  uniqueEmail,
  useBrowser,
} from '../support/harness.mjs';
import { checkDialog, checkScreen } from '../support/a11y.mjs';

useBrowser();

describe('application shell', () => {
  beforeEach(resetAll);

  it('opens the command palette with Ctrl+K, searches, switches a setting and changes the view', async () => {
    const email = uniqueEmail('palette');
    await registerAccount(email);
    const page = await newPage();
    await signInWithPassword(page, email);

    await page.keyboard.press('Control+k');
    const input = page.getByPlaceholder('Search everything...');
    await input.waitFor();
    await page.getByTestId('palette-count').getByText('20 results').waitFor();
    await checkDialog(page, 'Search');

    await input.fill('compact');
    const item = page.getByRole('option', { name: /Compact Mode/ });
    await item.waitFor();
    await item.getByRole('switch').click();
    await page.waitForFunction(() => document.documentElement.classList.contains('compact-mode'));
    const settings = await page.evaluate(() => JSON.parse(localStorage.getItem('app-settings')));
    assert.deepEqual(settings, { compactMode: true });
    assert.equal(await input.isVisible(), true, 'switching a setting keeps the palette open');

    await input.fill('timeline');
    await page.getByRole('option', { name: /Activity History/ }).waitFor();
    await page.keyboard.press('Enter');
    await input.waitFor({ state: 'hidden' });
    await page.getByRole('heading', { name: 'Activity History' }).waitFor();
    await showingView(page);
    assert.equal(await page.locator('main').getAttribute('data-view'), 'activity-history');

    await page.keyboard.press('Control+k');
    assert.equal(await input.inputValue(), '', 'the query is cleared when the palette opens');
    await input.fill('xyzzyqq');
    await page.getByText('No results found').waitFor();
    await page.keyboard.press('Escape');
    await input.waitFor({ state: 'hidden' });
    await closePage(page);
  });

  it('polls notifications every 30 seconds and marks one read', async () => {
    const email = uniqueEmail('notes');
    await registerAccount(email);
    const page = await newPage();
    await page.clock.install();
    await signInWithPassword(page, email);
    const polls = async () => (await cloudRequests()).filter((r) => r.path === '/api/v1/notifications' && r.status === 200).length;
    const first = await polls();
    assert.ok(first >= 1, 'the home page fetches notifications at once');
    assert.equal(await page.getByTestId('unread-dot').count(), 0);

    await cloud('/__test/notify', {
      body: {
        email,
        type: 'family_invite',
        title: 'Family group invitation',
        message: 'Mere invited you to join their family group',
        actionRequired: true,
        data: { token: 'inv-1' },
        createdAt: new Date(Date.now() - 90 * 60_000).toISOString(),
      },
    });
    // Every 30 seconds of the page's clock is one poll; a busy machine may
    // still be settling the home page when the first 30 seconds pass.
    for (let tries = 0; (await page.getByTestId('unread-dot').count()) === 0; tries += 1) {
      assert.ok(tries < 10, 'the unread dot never showed');
      await page.clock.fastForward(30_000);
      await page.getByTestId('unread-dot').waitFor({ timeout: 5_000 }).catch(() => {});
    }
    assert.ok((await polls()) > first, 'a poll fetched the new notification');

    await page.getByRole('button', { name: 'Notifications' }).click();
    const entry = page.getByTestId('notification');
    await entry.getByText('Family group invitation').waitFor();
    await checkDialog(page, 'Notifications');
    await page.getByText('1 unread').waitFor();
    await entry.getByText('Mere invited you to join their family group').waitFor();
    await entry.getByText('1h ago').waitFor();
    await entry.getByRole('button', { name: 'Accept' }).waitFor();
    await entry.getByRole('button', { name: 'Mark as read' }).click();
    await entry.waitFor({ state: 'detached' });
    await page.getByTestId('unread-dot').waitFor({ state: 'detached' });
    assert.ok((await cloudRequests()).some((r) => r.method === 'PUT' && /\/notifications\/.+\/read$/.test(r.path)));
    await closePage(page);
  });

  it('holds the sidebar wide while its account menu is open, so the menu stays where it opened', async () => {
    const email = uniqueEmail('sidebar');
    await registerAccount(email);
    const page = await newPage();
    await onPage(page, async () => {
      await signInWithPassword(page, email);
      // Found by its element: while the menu is open the rest of the page is hidden from the accessibility tree.
      const sidebar = page.locator('nav[aria-label="Sidebar"]');
      // The width once the sidebar's transition has ended.
      const settledWidth = () =>
        sidebar.evaluate(
          (element) =>
            new Promise((resolve) => {
              const done = () => resolve(element.getBoundingClientRect().width);
              requestAnimationFrame(() => (element.getAnimations().length ? Promise.all(element.getAnimations().map((a) => a.finished)).then(done, done) : done()));
            }),
        );
      await sidebar.getByRole('button', { name: 'Account' }).click();
      const menu = page.getByRole('menu');
      await menu.getByText(email).waitFor();
      const wide = await settledWidth();
      const opened = await menu.boundingBox();
      // Over to the menu, which lies beside the sidebar, and up and down it.
      for (const name of ['Sign out', 'Profile', 'Sign out']) {
        await menu.getByRole('menuitem', { name }).hover();
        assert.equal(await settledWidth(), wide, `the sidebar keeps its width with the pointer on "${name}"`);
        assert.deepEqual(await menu.boundingBox(), opened, 'the menu stays where it opened');
      }
      await page.keyboard.press('Escape');
      await menu.waitFor({ state: 'detached' });
      await page.mouse.move(1200, 600);
      await page.waitForFunction(() => document.querySelector('nav[aria-label="Sidebar"]').getBoundingClientRect().width < 100);
    });
  });

  it('shows the not-found page for unknown routes', async () => {
    const page = await newPage();
    for (const path of ['/settings/profile', '/404', '/404.html', '/no/such/page']) {
      await page.goto(BRIDGE_URL + path);
      await page.getByRole('heading', { name: '404' }).waitFor();
      await page.getByText('This page could not be found.').waitFor();
      await checkScreen(page, { once: true });
    }
    await page.goto(BRIDGE_URL + '/index.html');
    await page.waitForURL(BRIDGE_URL + '/');
    await page.getByText('Welcome back').waitFor();
    await closePage(page);
  });
});
