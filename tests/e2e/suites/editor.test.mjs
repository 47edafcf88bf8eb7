// The profile editor against the real native commands and the real
// encrypted database: autosave, loading, leaving, printing and the tour.
import { before, beforeEach, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import path from 'node:path';
import { journey, leaveEditor, openEditor, pick, showPanel, storedText, storeText, TOUR_KEY, tourStep, waitForStored } from '../support/editor.mjs';
import { BRIDGE_URL, bridge, eventually, pageTimersPast, resetAll, useBrowser } from '../support/harness.mjs';
import { checkDialog, checkScreen } from '../support/a11y.mjs';

useBrowser();

/**
 * The print frame's print function records the call (in `window.__prints`
 * of the top page) instead of opening a dialog; the page loads again with it.
 */
async function recordFramePrints(page) {
  await page.addInitScript(() => {
    window.print = () => {
      const top = window.top;
      top.__prints = [...(top.__prints ?? []), window.location.pathname + window.location.search];
    };
  });
  await page.reload();
}

describe('profile editor', () => {
  // The data folders, as the app makes them at its first start.
  before(() => bridge('/invoke/initialize_app'));
  beforeEach(resetAll);

  it('saves what is typed and chosen into the database and shows it again after a reload', async () => {
    await storeText('{}');
    await journey({}, async (page) => {
      await openEditor(page);

      await page.getByLabel('Full Legal Name *').fill('Ana Tester');
      await pick(page, 'Select day', '5');
      await pick(page, 'Select month', 'March');
      await pick(page, 'Select year', '1980');
      await page.getByRole('group', { name: 'Do you have a Will?' }).getByRole('radio', { name: 'Yes' }).check();
      await page.getByLabel('How many emergency contacts would you like to add?').selectOption('1');
      await page.getByRole('region', { name: 'Emergency Contact 1' }).getByLabel('Full Name').fill('Kim Contact');
      await page.getByTestId('last-saved').getByText(/^Saved at /).waitFor();
      await waitForStored((profile) => profile['personal.emergency.0.fullName'] === 'Kim Contact', 'held the contact');

      const stored = JSON.parse(await storedText());
      assert.equal(stored['personal.fullName'], 'Ana Tester');
      assert.equal(stored['personal.dateOfBirth'], '05/03/1980');
      assert.equal(stored.will, 'yes');
      assert.equal(stored['personal.emergency.count'], '1');
      assert.equal(typeof stored._lastModified, 'number');

      await page.reload();
      await openEditor(page);
      assert.equal(await page.getByLabel('Full Legal Name *').inputValue(), 'Ana Tester');
      assert.equal(await page.getByRole('combobox', { name: 'Select month' }).textContent(), 'March');
      assert.equal(await page.getByRole('group', { name: 'Do you have a Will?' }).getByRole('radio', { name: 'Yes' }).isChecked(), true);
      assert.equal(await page.getByRole('region', { name: 'Emergency Contact 1' }).getByLabel('Full Name').inputValue(), 'Kim Contact');
    });
  });

  it('leaves the stored profile untouched when opened and closed without an edit, and saves an edit made just before leaving', async () => {
    const original = JSON.stringify({
      'personal.fullName': 'Ana Tester',
      'personal.dateOfBirth': '5/3/1980',
      will: 'yes',
      'personal.emergency.count': '2',
      'personal.emergency.1.fullName': 'Kim',
      'healthcare.notes': 'a field this editor has no control for',
      _lastModified: 42,
    });
    await storeText(original);
    await journey({}, async (page) => {
      await openEditor(page);
      assert.equal(await page.getByLabel('Full Legal Name *').inputValue(), 'Ana Tester');
      assert.equal(await page.getByRole('region', { name: 'Emergency Contact 2' }).getByLabel('Full Name').inputValue(), 'Kim');
      // Long past the moment an autosave of the loaded values would have run.
      await page.waitForTimeout(600);
      await leaveEditor(page);
      await page.waitForTimeout(400);
      assert.equal(await storedText(), original);

      await openEditor(page);
      await page.getByLabel('Place of Birth').fill('Auckland');
      await leaveEditor(page);
      await waitForStored((profile) => profile['personal.placeOfBirth'] === 'Auckland', 'took the edit made before leaving');
      const saved = JSON.parse(await storedText());
      assert.equal(saved['personal.fullName'], 'Ana Tester');
      assert.ok(saved._lastModified > 42);
    });
  });

  it('says when the stored profile cannot be read and does not save over it', async () => {
    await storeText('not json');
    await journey({}, async (page) => {
      await page.getByRole('button', { name: 'Information Profile' }).click();
      const alert = page.getByRole('alert').filter({ hasText: 'Your profile could not be loaded.' });
      await alert.waitFor();
      await checkScreen(page);
      assert.equal(await page.getByLabel('Full Legal Name *').isDisabled(), true);
      await page.waitForTimeout(700);
      assert.equal(await storedText(), 'not json');

      await storeText(JSON.stringify({ 'personal.fullName': 'Recovered' }));
      await alert.getByRole('button', { name: 'Try Again' }).click();
      await alert.waitFor({ state: 'detached' });
      // The alert goes when the new load starts; the values come when it ends.
      await page.getByText('Loading your profile').waitFor({ state: 'detached' });
      assert.equal(await page.getByLabel('Full Legal Name *').inputValue(), 'Recovered');
    });
  });

  it('prints the chosen sections in the order they were ticked, exports the CSV and shows the data folder', async () => {
    await storeText(
      JSON.stringify({
        'personal.fullName': 'Ana Tester',
        'personal.placeOfBirth': '',
        'personal.emergency.count': '1',
        'personal.emergency.0.fullName': 'Kim',
        'contact.mobile': '027 123 4567',
        will: 'yes',
        'assets.vehicles.count': '1',
        'assets.vehicles.0.makeModel': 'Toyota Corolla',
        'estatePlanning.trustsCount': '1',
      }),
    );
    await journey({}, async (page) => {
      await recordFramePrints(page);
      await openEditor(page);

      const dataDir = (await bridge('/invoke/get_data_dir_cmd')).ok;
      await page.getByRole('button', { name: 'Export CSV' }).click();
      const csvFile = path.join(dataDir, 'exports', 'information_profile.csv');
      await eventually(async () => (await readFile(csvFile, 'utf8').catch(() => '')).includes('Ana Tester'), 'the CSV export held the stored name');
      await page.getByRole('button', { name: 'Show Data Folder' }).click();
      await page.getByText('Opened the Quillory data folder.').waitFor();
      await page.getByText(dataDir, { exact: false }).first().waitFor();

      await page.getByRole('button', { name: 'Print', exact: true }).click();
      const dialog = await checkDialog(page, 'Print Information Profile');
      await dialog.getByRole('button', { name: 'Print 11 Sections' }).waitFor();
      await dialog.getByRole('button', { name: 'Select None' }).click();
      assert.equal(await dialog.getByRole('button', { name: 'Print 0 Sections' }).isDisabled(), true);
      await dialog.getByLabel('Assets', { exact: true }).check();
      await dialog.getByLabel('Personal Information', { exact: true }).check();
      await dialog.getByLabel('Assets', { exact: true }).uncheck();
      await dialog.getByLabel('Assets', { exact: true }).check();
      await dialog.getByRole('button', { name: 'Print 2 Sections' }).click();
      await dialog.waitFor({ state: 'detached' });

      const frame = page.locator('iframe[src^="/print"]');
      assert.equal(await frame.getAttribute('src'), '/print?sections=personal-info%2Cassets');
      await page.waitForFunction(() => (window.__prints ?? []).length === 1);
      assert.deepEqual(await page.evaluate(() => window.__prints), ['/print?sections=personal-info%2Cassets']);
      await frame.waitFor({ state: 'detached' });

      await page.goto(`${BRIDGE_URL}/print?sections=${encodeURIComponent('assets,personal-info,estate-planning,foo-bar')}`);
      await page.getByRole('heading', { name: 'Information Profile' }).waitFor();
      await page.locator('.section .row').first().waitFor();
      await checkScreen(page);
      assert.deepEqual(await page.locator('.section h2').allTextContents(), [
        'Assets',
        'Personal Information',
        'Estate Planning',
        'Foo Bar',
      ]);
      const rows = async (id) =>
        page.locator(`.section[data-section="${id}"] .row`).evaluateAll((list) =>
          list.map((row) => [row.querySelector('.label').textContent, row.querySelector('.value').textContent]),
        );
      assert.deepEqual(await rows('assets'), [['MakeModel', 'Toyota Corolla']]);
      assert.deepEqual(await rows('personal-info'), [
        ['Phone', '027 123 4567'],
        ['Full Name', 'Kim'],
        ['Full Name', 'Ana Tester'],
      ]);
      assert.equal(await page.locator('.section[data-section="estate-planning"] .pill').textContent(), 'No data');
      assert.equal(await page.locator('.section[data-section="foo-bar"] .pill').textContent(), 'No data');
      assert.match(await page.locator('.subtitle').textContent(), /^Generated on /);
    });
  });

  it('gives up a print frame that never loads: the frame goes, the button comes back and a toast says so', async () => {
    await storeText('{}');
    await journey({}, async (page) => {
      // The print page never answers.
      await page.route('**/print?**', () => {});
      await openEditor(page);
      await page.getByRole('button', { name: 'Print', exact: true }).click();
      const dialog = await checkDialog(page, 'Print Information Profile');
      await dialog.getByRole('button', { name: 'Print 11 Sections' }).click();
      await dialog.waitFor({ state: 'detached' });
      const frame = page.locator('iframe[src^="/print"]');
      await frame.waitFor({ state: 'attached' });

      await page.getByText('Failed to open print dialog').waitFor({ timeout: 30_000 });
      await page.getByText('The print page did not load. Please try printing again.').waitFor();
      assert.equal(await frame.count(), 0);
      await page.getByRole('button', { name: 'Print', exact: true }).click();
      await dialog.getByRole('button', { name: 'Print 11 Sections' }).waitFor();
      assert.equal(await dialog.getByRole('button', { name: 'Print 11 Sections' }).isEnabled(), true);
      await page.unrouteAll({ behavior: 'ignoreErrors' });
    });
  });

  it('prints nothing when the print page cannot read the stored profile: the page shows why, and so does the editor\'s toast', async () => {
    await storeText(JSON.stringify({ 'personal.fullName': 'Ana Tester' }));
    await journey({}, async (page) => {
      await recordFramePrints(page);
      await openEditor(page);
      // From now on the native side refuses to read the stored profile.
      await page.route('**/invoke/load_profile_data', (route) =>
        route.fulfill({ status: 200, contentType: 'application/json', body: JSON.stringify({ error: 'file is not a database' }) }),
      );
      await page.getByRole('button', { name: 'Print', exact: true }).click();
      const dialog = await checkDialog(page, 'Print Information Profile');
      await dialog.getByRole('button', { name: 'Print 11 Sections' }).click();
      await dialog.waitFor({ state: 'detached' });

      const notice = page.locator('[data-sonner-toast]').filter({ hasText: 'Failed to open print dialog' });
      await notice.waitFor();
      assert.match(await notice.innerText(), /file is not a database/);
      await page.locator('iframe[src^="/print"]').waitFor({ state: 'detached' });
      assert.deepEqual(await page.evaluate(() => window.__prints ?? []), []);
      await page.getByRole('button', { name: 'Print', exact: true }).click();
      assert.equal(await dialog.getByRole('button', { name: 'Print 11 Sections' }).isEnabled(), true);
      await page.keyboard.press('Escape');

      // The page itself: the read's error in place of the sections, never ready.
      await page.goto(`${BRIDGE_URL}/print?sections=${encodeURIComponent('assets,personal-info')}`);
      const container = page.locator('.print-container[data-print-error]');
      await container.waitFor();
      assert.equal(await container.getAttribute('data-print-error'), 'file is not a database');
      assert.equal(await container.getAttribute('data-print-ready'), null);
      assert.equal(await page.getByRole('alert').innerText(), 'The stored profile could not be read: file is not a database');
      assert.equal(await page.locator('.section').count(), 0);
      await checkScreen(page);
      await page.unrouteAll({ behavior: 'ignoreErrors' });
    });
  });

  it('runs the guided tour once, then offers "📚 Show Guide"', async () => {
    await storeText('{}');
    await journey({ tour: true }, async (page) => {
      await openEditor(page);
      const card = page.getByTestId('guided-tour');

      // Closed with its close button, it comes back the next time.
      await tourStep(page, 'Entering Information');
      await card.getByRole('button', { name: 'Close guide' }).click();
      await card.waitFor({ state: 'detached' });
      await leaveEditor(page);
      await openEditor(page);

      const steps = [
        ['Entering Information', '1 of 4'],
        ['Changing Pages', '2 of 4'],
        ['Export Your Information', '3 of 4'],
      ];
      for (const [title, progress] of steps) {
        await tourStep(page, title);
        await card.getByText(progress).waitFor();
        assert.equal(await page.locator('.tour-highlight').count(), 1);
        await card.getByRole('button', { name: 'Next →' }).click();
      }
      await tourStep(page, "You're Ready!");
      await card.getByText('Click "📚 Show Guide" anytime to see this again.', { exact: false }).waitFor();
      await card.getByRole('button', { name: 'Done' }).click();
      await card.waitFor({ state: 'detached' });
      assert.equal(await page.locator('.tour-highlight').count(), 0);
      const showGuide = page.getByRole('button', { name: '📚 Show Guide' });
      await showGuide.waitFor();
      assert.equal(await page.evaluate((key) => localStorage.getItem(key), TOUR_KEY), 'true');

      await leaveEditor(page);
      await openEditor(page);
      await showGuide.waitFor();
      await pageTimersPast(page, 1_000);
      assert.equal(await card.count(), 0, 'a finished tour does not open by itself');

      await showPanel(page, 'Family Members', 'family-members');
      await showGuide.click();
      await card.getByText('Entering Information').waitFor();
      assert.equal(await page.getByRole('button', { name: 'Personal Info' }).getAttribute('aria-current'), 'page');
    });
  });
});
