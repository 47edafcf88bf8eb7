// Keyboard journeys: closing a dialog gives the focus back to the control
// that opened it (or to the next one when that one is gone), the business
// sub-views follow an answer given with Space, the guided tour takes the
// focus and gives it back to the panel, and a list's add and remove buttons
// move the focus to where the keyboard goes on.
import { before, beforeEach, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { bridge, clearDocuments, invoke, resetAll, showView, useBrowser } from '../support/harness.mjs';
import { journey, openEditor, showPanel, storeText, TOUR_KEY, tourStep, waitForStored } from '../support/editor.mjs';
import { checkDialog, checkScreen } from '../support/a11y.mjs';

useBrowser();

/** What has the focus, in words, for a failure message. */
const focusText = (page) =>
  page.evaluate(() => {
    const element = document.activeElement;
    if (!element || element === document.body) return 'the page body';
    const name = element.getAttribute('aria-label') ?? element.getAttribute('name') ?? element.textContent?.trim().slice(0, 60);
    return `<${element.tagName.toLowerCase()}> "${name}"`;
  });

/** Waits until the element of `locator` has the focus (with `within`, an element inside it). */
async function waitForFocus(locator, what, { within = false } = {}) {
  const page = locator.page();
  const handle = await locator.elementHandle();
  try {
    await page.waitForFunction(
      ([element, inside]) =>
        inside ? element.contains(document.activeElement) && document.activeElement !== element : document.activeElement === element,
      [handle, within],
    );
  } catch {
    assert.fail(`the focus should be ${within ? 'in' : 'on'} ${what}, but it is on ${await focusText(page)}`);
  } finally {
    await handle.dispose();
  }
}

/** Whether the focused element is wholly inside the window. */
const focusInView = (page) =>
  page.evaluate(() => {
    const box = document.activeElement.getBoundingClientRect();
    return box.top >= 0 && box.bottom <= window.innerHeight;
  });

describe('keyboard', () => {
  before(async () => {
    await bridge('/invoke/initialize_app');
    await invoke('load_profile_data');
  });
  beforeEach(async () => {
    await resetAll();
    await storeText('{}');
  });

  it('closing a dialog gives the focus back to the control that opened it', async () => {
    await journey({}, async (page) => {
      // The palette, from its sidebar button and from its shortcut with nothing focused.
      const search = page.getByRole('navigation', { name: 'Sidebar' }).getByRole('button', { name: 'Search' });
      await search.focus();
      await page.keyboard.press('Enter');
      await checkDialog(page, 'Search');
      await page.keyboard.press('Escape');
      await waitForFocus(search, 'the Search button');
      await page.evaluate(() => document.activeElement?.blur());
      await page.keyboard.press('Control+k');
      await page.getByRole('dialog', { name: 'Search' }).waitFor();
      await page.keyboard.press('Escape');
      await waitForFocus(search, 'the Search button, which opens the palette its shortcut opened');

      // The dashboard's calendar.
      const expand = page.getByRole('region', { name: 'Calendar' }).getByRole('button', { name: 'Expand' });
      await expand.focus();
      await page.keyboard.press('Enter');
      await checkDialog(page, 'Calendar');
      await page.keyboard.press('Escape');
      await waitForFocus(expand, '"Expand" of the calendar');

      // The checklist's new task, closed with its own Cancel button.
      await showView(page, 'Checklist');
      const create = page.getByRole('button', { name: 'Create', exact: true });
      await create.focus();
      await page.keyboard.press('Enter');
      const task = await checkDialog(page, 'Create New Task');
      await task.getByRole('button', { name: 'Cancel' }).focus();
      await page.keyboard.press('Enter');
      await task.waitFor({ state: 'detached' });
      await waitForFocus(create, '"Create" of the checklist');

      // The editor's print dialog.
      await openEditor(page);
      const print = page.getByRole('button', { name: 'Print', exact: true });
      await print.focus();
      await page.keyboard.press('Enter');
      await checkDialog(page, 'Print Information Profile');
      await page.keyboard.press('Escape');
      await waitForFocus(print, 'the toolbar\'s "Print"');
    });
  });

  it('a file deleted through its dialog hands the focus to the file that takes its place', async () => {
    await clearDocuments();
    const personal = await invoke('ensure_category_folder_cmd', { category: 'personal', defaultName: 'Personal Documents' });
    for (const name of ['older.pdf', 'newer.pdf']) {
      const fileBytes = [...Buffer.from(`%PDF ${name}`)];
      await invoke('save_upload', { args: { fileBytes, fileName: name, kind: 'document', mime: 'application/pdf', folderId: personal.id } });
    }
    await journey({}, async (page) => {
      await showView(page, 'Documents');
      const tile = (name) => page.getByRole('listbox').locator(`[role=option]:has([title="${name}"])`);
      await tile('Personal Documents').dblclick();
      await tile('newer.pdf').waitFor();

      const newFolder = page.getByRole('button', { name: 'New Folder' }).first();
      await newFolder.focus();
      await page.keyboard.press('Enter');
      await checkDialog(page, 'Create New Folder');
      await page.keyboard.press('Escape');
      await waitForFocus(newFolder, '"New Folder"');

      // The newest file stands first; its menu from the keyboard, then "Delete".
      await tile('newer.pdf').focus();
      await page.keyboard.press('Shift+F10');
      await page.getByRole('menuitem', { name: 'Delete' }).focus();
      await page.keyboard.press('Enter');
      const dialog = await checkDialog(page, 'Delete newer.pdf?');
      await dialog.getByRole('button', { name: 'Delete' }).focus();
      await page.keyboard.press('Enter');
      await tile('newer.pdf').waitFor({ state: 'detached' });
      await waitForFocus(tile('older.pdf'), 'the file that took the place of the deleted one');
    });
  });

  it('offers the business sub-views as soon as "Yes" is chosen with Space, and a stored "Yes" shows them too', async () => {
    await journey({}, async (page) => {
      await openEditor(page);
      const sidebar = page.getByRole('navigation', { name: 'Profile sections' });
      const subView = sidebar.getByRole('button', { name: 'Business Assets' });
      assert.equal(await subView.count(), 0);
      const business = await showPanel(page, 'Business', 'business');
      const question = business.getByRole('group', { name: 'Do you have any business?', exact: true });
      const yes = question.getByRole('radio', { name: 'Yes' });
      await yes.focus();
      await page.keyboard.press('Space');
      // The focus stays on the answer, and the sub-views are there already.
      await subView.waitFor();
      await sidebar.getByRole('button', { name: 'Business Liabilities' }).waitFor();
      await waitForFocus(yes, 'the "Yes" just chosen');
      await waitForStored((profile) => profile['business.hasBusiness'] === 'yes', 'held the answer');
      await checkScreen(page);

      // The arrow key moves the answer to "No": they go at once.
      await page.keyboard.press('ArrowRight');
      await subView.waitFor({ state: 'detached' });
      await waitForFocus(question.getByRole('radio', { name: 'No' }), '"No"');
      await waitForStored((profile) => profile['business.hasBusiness'] === 'no', 'held the new answer');

      // An answer stored as "Yes" (an earlier version's spelling) shows them as well.
      await storeText(JSON.stringify({ 'business.hasBusiness': 'Yes' }));
      await page.reload();
      await openEditor(page);
      await subView.waitFor();
    });
  });

  it('the guided tour takes the focus, closes on Escape and gives the focus back to the panel', async () => {
    await journey({ tour: true }, async (page) => {
      await openEditor(page);
      const card = page.getByTestId('guided-tour');
      const panel = page.locator('section[data-panel="personal-info"]');
      await tourStep(page, 'Entering Information');
      await page.waitForFunction(() => document.querySelector('[data-testid="guided-tour"]')?.contains(document.activeElement));
      await page.keyboard.press('Escape');
      await card.waitFor({ state: 'detached' });
      await waitForFocus(panel, 'the Personal Info panel');
      assert.equal(await page.evaluate((key) => localStorage.getItem(key), TOUR_KEY), null, 'Escape does not finish the tour');

      // Next time it comes again; the keyboard goes through it to Done.
      await page.reload();
      await openEditor(page);
      await tourStep(page, 'Entering Information');
      await page.waitForFunction(() => document.querySelector('[data-testid="guided-tour"]')?.contains(document.activeElement));
      const next = card.getByRole('button', { name: 'Next →' });
      await next.focus();
      for (const title of ['Changing Pages', 'Export Your Information', "You're Ready!"]) {
        await page.keyboard.press('Enter');
        await tourStep(page, title);
      }
      const done = card.getByRole('button', { name: 'Done' });
      await waitForFocus(done, '"Done", the button that was "Next →"');
      await page.keyboard.press('Enter');
      await card.waitFor({ state: 'detached' });
      await waitForFocus(panel, 'the Personal Info panel');
      assert.equal(await page.evaluate((key) => localStorage.getItem(key), TOUR_KEY), 'true');
    });
  });

  it('"Add Another" takes the focus to the new item, and "Remove" to the next item or to the add button', async () => {
    await journey({}, async (page) => {
      await openEditor(page);
      const advisors = await showPanel(page, 'Advisors', 'advisors');
      const add = advisors.getByRole('button', { name: '+ Add Another Advisor' });
      await add.focus();
      await page.keyboard.press('Enter');
      const second = advisors.getByRole('region', { name: 'Advisor 2', exact: true });
      await waitForFocus(second, 'the new "Advisor 2"', { within: true });
      assert.equal(await second.getByLabel('Type').evaluate((element) => element === document.activeElement), true, 'its first field');
      assert.equal(await focusInView(page), true, 'the new item is scrolled into view');
      await page.keyboard.press('Tab');
      await page.keyboard.type('Bob Banker');
      await checkScreen(page);

      // Removing the first: the second moves up and takes the focus.
      await advisors.getByRole('button', { name: 'Remove Advisor 1' }).focus();
      await page.keyboard.press('Enter');
      const first = advisors.getByRole('region', { name: 'Advisor 1', exact: true });
      await waitForFocus(first, 'the advisor that moved up', { within: true });
      assert.equal(await first.getByLabel('Name').inputValue(), 'Bob Banker');
      assert.equal(await advisors.getByRole('region', { name: /^Advisor \d$/ }).count(), 1);
      // Removing the last: none follows, so the add button.
      await advisors.getByRole('button', { name: 'Remove Advisor 1' }).focus();
      await page.keyboard.press('Enter');
      await waitForFocus(add, '"+ Add Another Advisor"');
      await waitForStored((profile) => !Object.keys(profile).some((key) => key.startsWith('advisors.0.')), 'dropped the advisors');

      // A counted list: the add button, then the count when no item is left.
      const healthcare = await showPanel(page, 'Healthcare', 'healthcare');
      const count = healthcare.getByLabel('How many medications do you take regularly?');
      await count.selectOption('1');
      const another = healthcare.getByRole('button', { name: 'Add Another Medication' });
      await another.focus();
      await page.keyboard.press('Enter');
      await waitForFocus(healthcare.getByRole('region', { name: 'Medication 2', exact: true }), 'the new "Medication 2"', { within: true });
      assert.equal(await focusInView(page), true, 'the new item is scrolled into view');
      await healthcare.getByRole('button', { name: 'Remove Medication 2' }).focus();
      await page.keyboard.press('Enter');
      await waitForFocus(another, '"Add Another Medication"');
      await healthcare.getByRole('button', { name: 'Remove Medication 1' }).focus();
      await page.keyboard.press('Enter');
      await waitForFocus(count, 'the count of medications');
      assert.equal(await count.inputValue(), '0');
    });
  });
});
