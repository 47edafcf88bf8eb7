// The idle lock on the home page, with Chromium's fake clock standing in for
// minutes without activity: a PIN set in the settings locks the page after
// the chosen timeout, wrong PINs are counted and the right one unlocks; a
// page without a PIN asks for one at the idle prompt, which trusts the
// device and locks at once; removing the PIN turns the timeout off. Going
// offline on a device that is not trusted leaves for the sign-in page.
import assert from 'node:assert/strict';
import { beforeEach, describe, it } from 'node:test';
import { checkDialog, checkScreen } from '../support/a11y.mjs';
import {
  closePage,
  newPage,
  onPage,
  registerAccount,
  resetAll,
  showView,
  signInWithPassword,
  uniqueEmail,
  useBrowser,
} from '../support/harness.mjs';

useBrowser();

const MINUTE = 60_000;

async function signedIn() {
  const email = uniqueEmail('lock');
  await registerAccount(email);
  const page = await newPage();
  await page.clock.install();
  await signInWithPassword(page, email);
  return { page, email };
}

async function openSecurity(page) {
  await showView(page, 'Settings');
  await page.getByRole('heading', { name: 'Settings' }).waitFor();
  await page.getByRole('tab', { name: 'Security' }).click();
  await page.getByRole('tabpanel', { name: 'Security' }).waitFor();
  await checkScreen(page, { once: true });
}

/** The PIN dialog's two steps, from the keyboard. */
async function setPin(page, pin) {
  const dialog = await checkDialog(page, 'Set Up Lock PIN');
  await dialog.getByLabel('Enter PIN').fill(pin);
  await page.keyboard.press('Enter');
  const confirm = await checkDialog(page, 'Confirm Your PIN');
  await confirm.getByLabel('Confirm PIN').fill(pin);
  await confirm.getByText('PINs match!').waitFor();
  await page.keyboard.press('Enter');
  await confirm.waitFor({ state: 'detached' });
}

const stored = (page, key) => page.evaluate((name) => localStorage.getItem(name), key);
const settingsRecord = async (page) => JSON.parse(await stored(page, 'app-settings'));

describe('the idle lock', () => {
  beforeEach(resetAll);

  it('locks after the timeout chosen in the settings, counts wrong PINs, and unlocks with the right one', async () => {
    const { page, email } = await signedIn();
    await openSecurity(page);
    const timeout = page.getByLabel('Session Timeout');
    assert.equal(await timeout.isDisabled(), true);
    await page.getByRole('button', { name: 'Set PIN' }).click();
    await setPin(page, '2468');
    await page.getByText('Lock PIN set successfully! Session timeout is now enabled.').waitFor();
    await page.getByText('Active', { exact: true }).waitFor();
    const record = await stored(page, 'app-lock-pin');
    assert.match(record, /^pbkdf2-sha256\$600000\$[A-Za-z0-9+/]{22}==\$[A-Za-z0-9+/]{43}=$/);
    assert.equal(await stored(page, 'trusted_device_token'), null, 'a PIN set in the settings does not trust the device');

    // The 30 minutes the page opened with give way at once to the 5 chosen, without a reload.
    await timeout.selectOption('5');
    assert.equal((await settingsRecord(page)).sessionTimeout, '5');
    await page.clock.fastForward(4 * MINUTE);
    assert.equal(await page.getByTestId('lock-screen').count(), 0);
    await page.clock.fastForward(MINUTE + 1_000);
    const lock = page.getByTestId('lock-screen');
    await lock.getByRole('heading', { name: 'Locked' }).waitFor();
    await lock.getByText(email).waitFor();
    await checkDialog(page, 'Locked');
    const field = lock.getByLabel('Enter PIN');
    assert.equal(await field.evaluate((element) => element === document.activeElement), true);

    await field.fill('    ');
    await page.keyboard.press('Enter');
    await lock.getByText('Please enter your PIN').waitFor();
    for (const attempt of [1, 2, 3]) {
      await field.fill('1357');
      await lock.getByRole('button', { name: 'Unlock' }).click();
      await lock.getByText(`Incorrect PIN. Attempt ${attempt}`).waitFor();
      assert.equal(await field.inputValue(), '');
    }
    // Escape and clicks do not take the screen away.
    await page.keyboard.press('Escape');
    assert.equal(await lock.isVisible(), true);
    await field.fill('2468');
    await page.keyboard.press('Enter');
    await lock.waitFor({ state: 'detached' });
    // The page beneath takes clicks again.
    await openSecurity(page);
    await closePage(page);
  });

  it('lets nothing act behind the lock screen: Ctrl+K opens no palette, the view and the settings stay, the lock answers clicks', async () => {
    const { page } = await signedIn();
    await onPage(page, async () => {
      await openSecurity(page);
      await page.getByRole('button', { name: 'Set PIN' }).click();
      await setPin(page, '2468');
      await page.getByLabel('Session Timeout').selectOption('5');
      const before = await settingsRecord(page);
      await page.clock.fastForward(5 * MINUTE + 1_000);
      const lock = page.getByTestId('lock-screen');
      await lock.getByRole('heading', { name: 'Locked' }).waitFor();
      await checkDialog(page, 'Locked');

      await page.keyboard.press('Control+k');
      await page.keyboard.type('compact');
      await page.keyboard.press('Enter');
      // The keys went to the lock's PIN field, which took them as a wrong PIN.
      await lock.getByText('Incorrect PIN. Attempt 1').waitFor();
      assert.equal(await page.getByPlaceholder('Search everything...').count(), 0, 'no palette behind the lock');
      // The lock's own controls answer the pointer at once.
      await lock.getByLabel('Enter PIN').fill('2468');
      await lock.getByRole('button', { name: 'Unlock' }).click();
      await lock.waitFor({ state: 'detached' });

      assert.equal(await page.locator('main').getAttribute('data-view'), 'settings');
      assert.equal(await page.getByRole('tab', { name: 'Security' }).getAttribute('aria-selected'), 'true');
      assert.deepEqual(await settingsRecord(page), before);
      assert.equal(await page.evaluate(() => document.documentElement.classList.contains('compact-mode')), false);
    });
  });

  it('asks for a PIN at the idle prompt when none is set; the PIN trusts the device and locks at once', async () => {
    const { page } = await signedIn();
    await page.clock.fastForward(30 * MINUTE + 1_000);
    await setPin(page, 'kiwi fruit');
    const lock = page.getByTestId('lock-screen');
    await lock.getByRole('heading', { name: 'Locked' }).waitFor();
    await page.getByText('PIN set successfully. Device is now trusted for offline access.').waitFor();
    await checkDialog(page, 'Locked');
    assert.match(await stored(page, 'trusted_device_token'), /^trusted_\d+_[0-9a-z]+$/);
    await lock.getByLabel('Enter PIN').fill('kiwi fruit');
    await page.keyboard.press('Enter');
    await lock.waitFor({ state: 'detached' });
    await closePage(page);
  });

  it('cancelling the idle prompt only closes it', async () => {
    const { page } = await signedIn();
    await page.clock.fastForward(30 * MINUTE + 1_000);
    const dialog = await checkDialog(page, 'Set Up Lock PIN');
    await dialog.getByRole('button', { name: 'Cancel' }).click();
    await dialog.waitFor({ state: 'detached' });
    assert.equal(await stored(page, 'app-lock-pin'), null);
    assert.equal(await stored(page, 'trusted_device_token'), null);
    assert.equal(await page.getByTestId('lock-screen').count(), 0);
    await closePage(page);
  });

  it('removing the PIN after its confirmation sets the timeout to "0", and no lock comes after a reload', async () => {
    const { page } = await signedIn();
    await openSecurity(page);
    await page.getByRole('button', { name: 'Set PIN' }).click();
    await setPin(page, '2468');
    await page.getByLabel('Session Timeout').selectOption('15');
    await page.getByRole('button', { name: 'Remove', exact: true }).click();
    const confirmation = page.locator('[data-sonner-toast]').filter({ hasText: 'Remove lock PIN?' });
    await confirmation.getByText('This will disable session timeout. Are you sure?').waitFor();
    await confirmation.getByRole('button', { name: 'Remove' }).click();
    await page.getByText('Lock PIN removed successfully.').waitFor();
    await page.getByRole('button', { name: 'Set PIN' }).waitFor();
    assert.equal((await settingsRecord(page)).sessionTimeout, '0');
    assert.equal(await stored(page, 'app-lock-pin'), null);
    assert.equal(await page.getByLabel('Session Timeout').isDisabled(), true);

    await page.reload();
    await page.getByRole('navigation', { name: 'Sidebar' }).waitFor();
    await page.clock.fastForward(12 * 60 * MINUTE);
    await page.getByRole('button', { name: 'Settings', exact: true }).click();
    await page.getByRole('heading', { name: 'Settings' }).waitFor();
    assert.equal(await page.getByRole('dialog').count(), 0, 'neither the lock nor the PIN prompt came');
    await closePage(page);
  });
});

describe('the offline rule', () => {
  beforeEach(resetAll);

  it('sends an untrusted device to the sign-in page when it goes offline, and the page stays there', async () => {
    const { page } = await signedIn();
    await page.evaluate(() => {
      Object.defineProperty(navigator, 'onLine', { configurable: true, get: () => false });
      window.dispatchEvent(new Event('offline'));
    });
    await page.getByText('Device not trusted. Please set up PIN or biometric authentication.').waitFor();
    // The person is still signed in, yet the sign-in page shows its form
    // instead of sending them back to the home page, which would refuse again.
    await page.getByText('Welcome back').waitFor();
    assert.equal(new URL(page.url()).pathname, '/');
    await closePage(page);
  });
});
