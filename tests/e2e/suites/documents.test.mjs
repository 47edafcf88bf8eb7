// The documents view and the profile's upload boxes against the real native
// commands (the encrypted file store) and the devcloud: uploads, details,
// moving, renaming and deleting, deep links, and which document requests
// reach the service in each storage mode.
import assert from 'node:assert/strict';
import { before, beforeEach, describe, it } from 'node:test';
import { checkDialog, checkScreen } from '../support/a11y.mjs';
import { openEditor, signedInAccount } from '../support/editor.mjs';
import {
  bridge,
  clearDocuments,
  closePage,
  cloud,
  cloudLogin,
  cloudRequests,
  dayFromToday,
  invoke,
  newPage,
  onPage,
  pressSidebarButton,
  registerAccount,
  registerInstallation,
  resetAll,
  showView,
  signInWithPassword,
  startBridge,
  uniqueEmail,
  useBrowser,
} from '../support/harness.mjs';

useBrowser();

async function infoFolder(name) {
  const root = await invoke('ensure_category_folder_cmd', { category: 'info-profile', defaultName: 'Information Profile Documents' });
  const found = (await invoke('list_folders_cmd')).find((f) => f.parent_id === root.id && f.name === name);
  return found ?? invoke('create_folder_cmd', { name, parentId: root.id, category: null });
}

async function storeFile(name, folderId, text = name) {
  const fileBytes = [...Buffer.from(text)];
  return invoke('save_upload', { args: { fileBytes, fileName: name, kind: 'document', mime: 'application/pdf', folderId } });
}

const pdf = (name, text = `%PDF ${name}`) => ({ name, mimeType: 'application/pdf', buffer: Buffer.from(text) });

/** A signed-in page (the tour counts as done); `cloudMode` chooses cloud storage. */
const signedInPage = ({ cloudMode = false } = {}) => signedInAccount({ prefix: 'docs', cloudMode });

async function openDocuments(page) {
  await showView(page, 'Documents');
  await page.getByRole('option', { name: /^Information Profile Documents/ }).waitFor();
  await checkScreen(page, { once: true });
}

const item = (page, name) => page.getByRole('listbox').locator(`[role=option]:has([title="${name}"])`);

const currentCrumb = (page) => page.getByRole('navigation', { name: 'Breadcrumb' }).locator('[aria-current=page]').textContent();

/** Opens a folder with a double click and waits until the breadcrumb has moved into it. */
async function openFolder(page, name) {
  const before = await currentCrumb(page);
  await item(page, name).dblclick();
  await page.waitForFunction(
    (previous) => document.querySelector('nav[aria-label="Breadcrumb"] [aria-current=page]')?.textContent !== previous,
    before,
  );
}

async function openLegal(page) {
  await openDocuments(page);
  await openFolder(page, 'Information Profile Documents');
  await item(page, 'Legal').waitFor();
  await openFolder(page, 'Legal');
  await page.getByRole('navigation', { name: 'Breadcrumb' }).getByRole('button', { name: 'Legal' }).waitFor();
}

async function uploadInView(page, files) {
  const [chooser] = await Promise.all([page.waitForEvent('filechooser'), page.getByRole('button', { name: 'Upload Files' }).first().click()]);
  assert.equal(chooser.isMultiple(), true);
  await chooser.setFiles(files);
}

const shownNames = (page) => page.getByRole('listbox').locator('[role=option] [title]').allTextContents();
const toast = (page, text) => page.locator('[data-sonner-toast]').filter({ hasText: text }).first();
const documentRequests = async () => (await cloudRequests()).filter((r) => /^\/api\/v1\/(documents|family\/documents)/.test(r.path));

/** "yyyy-MM-dd" of a day of this month, as the page's calendar names it. */
function dayOfThisMonth(day) {
  const now = new Date();
  return `${now.getFullYear()}-${String(now.getMonth() + 1).padStart(2, '0')}-${String(day).padStart(2, '0')}`;
}

describe('documents', () => {
  before(async () => {
    await bridge('/invoke/initialize_app');
    await invoke('load_profile_data');
  });
  beforeEach(async () => {
    await resetAll();
    await clearDocuments();
  });

  it('uploads three files into Legal, newest first, and keeps their expiry and important dates; local mode asks the service nothing', async () => {
    const { page } = await signedInPage();
    await openLegal(page);
    await page.getByText('This folder is empty').waitFor();
    await uploadInView(page, [pdf('first.pdf'), pdf('second.pdf'), pdf('third.pdf')]);
    await toast(page, 'Uploaded 3 file(s)').waitFor();
    assert.equal(await toast(page, 'synced to cloud').count(), 0, 'nothing is synced in local mode');
    await item(page, 'first.pdf').waitFor();
    assert.deepEqual(await shownNames(page), ['third.pdf', 'second.pdf', 'first.pdf']);
    const legal = await infoFolder('Legal');
    assert.deepEqual((await invoke('list_files_cmd', { folderId: legal.id })).map((f) => f.original_name), ['third.pdf', 'second.pdf', 'first.pdf']);

    // The details: an expiry date picked with the pointer, an important date
    // picked with the keyboard, with a description and its reminder on.
    await item(page, 'second.pdf').dblclick();
    let dialog = await checkDialog(page, 'second.pdf');
    await dialog.getByText('No important dates set. Click "Add Date" to add one.').waitFor();
    await dialog.getByRole('button', { name: 'Expiry Date: Pick a date' }).click();
    await checkDialog(page, 'Expiry Date', { exact: true });
    await page.locator(`[data-day="${dayOfThisMonth(15)}"]`).click();
    await dialog.getByRole('button', { name: 'Add Date' }).click();
    await dialog.getByRole('button', { name: 'Important date 1: Pick a date' }).focus();
    await page.keyboard.press('Enter');
    await page.getByRole('grid').waitFor();
    await checkDialog(page, 'Important date 1', { exact: true });
    await page.keyboard.press('ArrowRight');
    await page.keyboard.press('Enter');
    await dialog.getByLabel('Description of important date 1').fill('Review with the lawyer');
    await dialog.getByRole('button', { name: 'Reminder for important date 1' }).click();
    await dialog.getByRole('button', { name: 'Save Changes' }).click();
    await toast(page, 'File metadata saved').waitFor();
    await dialog.waitFor({ state: 'detached' });

    const stored = (await invoke('list_files_cmd', { folderId: legal.id })).find((f) => f.original_name === 'second.pdf');
    assert.deepEqual(JSON.parse(stored.metadata), {
      expiryDate: dayOfThisMonth(15),
      importantDates: [{ date: dayFromToday(1), description: 'Review with the lawyer', reminder: true }],
    });

    await item(page, 'second.pdf').dblclick();
    dialog = await checkDialog(page, 'second.pdf');
    await dialog.getByRole('button', { name: /^Expiry Date: \w+ 15th, \d{4}$/ }).waitFor();
    assert.equal(await dialog.getByLabel('Description of important date 1').inputValue(), 'Review with the lawyer');
    assert.equal(await dialog.getByRole('button', { name: 'Reminder for important date 1' }).getAttribute('aria-pressed'), 'true');
    await page.keyboard.press('Escape');
    await dialog.waitFor({ state: 'detached' });

    assert.deepEqual(await documentRequests(), [], 'local mode sends no documents request');
    await closePage(page);
  });

  it('moves a file by drag onto a sub-folder, renames a folder from the keyboard and deletes it', async () => {
    const { page } = await signedInPage();
    await openLegal(page);
    await page.getByRole('button', { name: 'New Folder' }).first().click();
    let dialog = await checkDialog(page, 'Create New Folder');
    await dialog.getByRole('textbox', { name: 'Folder name' }).fill('   ');
    await page.keyboard.press('Enter');
    await toast(page, 'Please enter a folder name').waitFor();
    await dialog.getByRole('textbox', { name: 'Folder name' }).fill('Wills');
    await page.keyboard.press('Enter');
    await toast(page, 'Folder "Wills" created').waitFor();
    await dialog.waitFor({ state: 'detached' });
    await uploadInView(page, [pdf('draft will.pdf')]);
    await item(page, 'draft will.pdf').waitFor();

    await item(page, 'draft will.pdf').dragTo(item(page, 'Wills'));
    await toast(page, 'Moved "draft will.pdf" to "Wills"').waitFor();
    await item(page, 'draft will.pdf').waitFor({ state: 'detached' });
    await openFolder(page, 'Wills');
    await item(page, 'draft will.pdf').waitFor();
    await page.getByRole('navigation', { name: 'Breadcrumb' }).getByRole('button', { name: 'Legal' }).click();

    // Rename from the keyboard: focus, the menu key, down to "Rename", Enter.
    await item(page, 'Wills').focus();
    await page.keyboard.press('Shift+F10');
    const menu = page.getByRole('menu');
    await menu.waitFor();
    await menu.getByRole('menuitem', { name: 'Rename' }).focus();
    await page.keyboard.press('Enter');
    dialog = await checkDialog(page, 'Rename Wills');
    const name = dialog.getByRole('textbox', { name: 'New name' });
    assert.equal(await name.inputValue(), 'Wills');
    await name.fill('Old Wills');
    await page.keyboard.press('Enter');
    await toast(page, 'Renamed to "Old Wills"').waitFor();
    await item(page, 'Old Wills').waitFor();

    // A folder that still holds a file is not deleted, and the toast says why.
    await item(page, 'Old Wills').click({ button: 'right' });
    await page.getByRole('menuitem', { name: 'Delete' }).click();
    dialog = await checkDialog(page, 'Delete Old Wills?');
    await dialog.getByText('This folder and all its contents will be permanently deleted.').waitFor();
    await dialog.getByRole('button', { name: 'Delete' }).click();
    await toast(page, 'Move or delete them first').waitFor();
    await page.keyboard.press('Escape');

    // Emptied, it goes.
    await openFolder(page, 'Old Wills');
    await item(page, 'draft will.pdf').click();
    await page.getByText('1 selected').waitFor();
    await page.getByRole('button', { name: 'Delete' }).click();
    await (await checkDialog(page, 'Delete draft will.pdf?')).getByRole('button', { name: 'Delete' }).click();
    await toast(page, 'Deleted "draft will.pdf"').waitFor();
    await page.getByText('This folder is empty').waitFor();
    await page.getByRole('navigation', { name: 'Breadcrumb' }).getByRole('button', { name: 'Legal' }).click();
    await item(page, 'Old Wills').click({ button: 'right' });
    await page.getByRole('menuitem', { name: 'Delete' }).click();
    await page.getByRole('dialog', { name: 'Delete Old Wills?' }).getByRole('button', { name: 'Delete' }).click();
    await toast(page, 'Deleted "Old Wills"').waitFor();
    await item(page, 'Old Wills').waitFor({ state: 'detached' });
    assert.equal((await invoke('list_folders_cmd')).some((f) => f.name.includes('Wills')), false);
    await closePage(page);
  });

  it('makes no second category folder or sub-folder when the view is opened again', async () => {
    const { page } = await signedInPage();
    for (let round = 0; round < 3; round += 1) {
      await openDocuments(page);
      await openFolder(page, 'Information Profile Documents');
      await item(page, 'Financial').waitFor();
      await page.getByRole('navigation', { name: 'Sidebar' }).getByRole('button', { name: 'Dashboard' }).click();
      await page.getByRole('listbox').waitFor({ state: 'detached' });
    }
    const folders = await invoke('list_folders_cmd');
    const count = (name, parent) => folders.filter((f) => f.name === name && f.parent_id === parent).length;
    const categories = folders.filter((f) => f.category !== null);
    assert.deepEqual(categories.map((f) => f.category).sort(), ['info-profile', 'personal']);
    const info = categories.find((f) => f.category === 'info-profile');
    for (const name of ['Property', 'Legal', 'Business', 'Family', 'Estate', 'Personal', 'Insurance', 'Healthcare', 'Financial']) {
      assert.equal(count(name, info.id), 1, name);
    }
    assert.equal(folders.length, 11);
    await closePage(page);
  });

  it('stores the Will box file as will.pdf, does not take William.pdf for it, shows it in the second Will box and links to it in Documents', async () => {
    const legal = await infoFolder('Legal');
    await storeFile('William.pdf', legal.id);
    const { page } = await signedInPage();
    // File choosers are caught from now on (a key press opens one faster
    // than a listener added alongside it would start catching).
    page.on('filechooser', () => {});
    await openEditor(page);
    const personal = page.locator('section[data-panel="personal-info"]');
    await personal.getByRole('group', { name: 'Do you have a Will?' }).getByRole('radio', { name: 'Yes' }).check();
    const box = personal.locator('[data-upload-box="will"]');
    await box.and(page.locator('[data-ready="true"]')).getByText('Click to upload').waitFor();

    // The upload area from the keyboard.
    await box.getByRole('button', { name: /^Will/ }).focus();
    const [chooser] = await Promise.all([page.waitForEvent('filechooser'), page.keyboard.press('Enter')]);
    await chooser.setFiles(pdf('My Will.pdf'));
    await toast(page, 'Will uploaded').waitFor();
    await box.getByText('will.pdf', { exact: true }).waitFor();
    const names = (await invoke('list_files_cmd', { folderId: legal.id })).map((f) => f.original_name);
    assert.deepEqual(names, ['will.pdf', 'William.pdf']);

    // Newer files push the will beyond the first screen of the folder.
    for (let i = 0; i < 40; i += 1) await storeFile(`letter ${String(i).padStart(2, '0')}.pdf`, legal.id);

    // The estate planning panel's Will box has the same key: it shows the stored will.
    await page.getByRole('navigation', { name: 'Profile sections' }).getByRole('button', { name: 'Estate Planning', exact: true }).click();
    const estate = page.locator('section[data-panel="estate-planning"]');
    await estate.waitFor({ state: 'visible' });
    await checkScreen(page, { once: true });
    await estate.getByRole('group', { name: 'Do you have a Will?' }).getByRole('radio', { name: 'Yes' }).check();
    const second = estate.locator('[data-upload-box="will"]');
    await second.getByText('Will Document').waitFor();
    await second.getByText('will.pdf', { exact: true }).waitFor();
    await second.getByRole('button', { name: 'View in Documents' }).click();

    // The deep link: the Legal folder, the will marked and scrolled into view.
    await page.getByRole('navigation', { name: 'Breadcrumb' }).getByRole('button', { name: 'Legal' }).waitFor();
    const will = page.locator('[id^="local-file-"]:has([title="will.pdf"])');
    await will.waitFor();
    await page.waitForFunction(() => {
      const element = [...document.querySelectorAll('[id^="local-file-"]')].find((e) => e.querySelector('[title="will.pdf"]'));
      const box = element?.getBoundingClientRect();
      return box && box.top >= 0 && box.bottom <= window.innerHeight;
    });
    assert.equal(await page.getByRole('navigation', { name: 'Breadcrumb' }).textContent(), 'HomeInfo ProfileLegal');
    assert.deepEqual(await documentRequests(), [], 'local mode sends no documents request');
    await closePage(page);
  });

  it('in cloud mode sends one copy per file with the right category and shows cloud badges', async () => {
    const { page, email } = await signedInPage({ cloudMode: true });
    await openLegal(page);
    await uploadInView(page, [pdf('deed.pdf', 'deed bytes'), pdf('trust.pdf', 'trust bytes!')]);
    await toast(page, 'Uploaded 2 file(s) (synced to cloud)').waitFor();
    await item(page, 'deed.pdf').getByTestId('cloud-badge').waitFor();

    await page.getByRole('navigation', { name: 'Breadcrumb' }).getByRole('button', { name: 'Home' }).click();
    await openFolder(page, 'Personal Documents');
    await page.getByRole('button', { name: 'New Folder' }).first().click();
    await checkDialog(page, 'Create New Folder');
    await page.getByRole('textbox', { name: 'Folder name' }).fill('Tax');
    await page.keyboard.press('Enter');
    await item(page, 'Tax').waitFor();
    await openFolder(page, 'Tax');
    await page.getByText('This folder is empty').waitFor();
    await uploadInView(page, [pdf('return 2024.pdf')]);
    await toast(page, 'Uploaded 1 file(s) (synced to cloud)').waitFor();

    // The Will box: its folder as the category, its key as the section.
    await openEditor(page);
    const personal = page.locator('section[data-panel="personal-info"]');
    await personal.getByRole('group', { name: 'Do you have a Will?' }).getByRole('radio', { name: 'Yes' }).check();
    const box = personal.locator('[data-upload-box="will"]');
    await box.getByText('Cloud sync enabled').waitFor();
    await box.and(page.locator('[data-ready="true"]')).waitFor();
    await box.locator('#upload-will').setInputFiles(pdf('Signed Will.PDF'));
    await toast(page, 'Will uploaded and synced to cloud').waitFor();

    const { documents } = (await cloud('/__test/documents', { method: 'GET' })).body;
    const mine = documents.filter((d) => d.ownerEmail === email);
    const summary = mine.map((d) => [d.fileName, d.category, d.sectionName, d.fileSize]).sort();
    assert.deepEqual(summary, [
      ['deed.pdf', 'info-profile', null, 'deed bytes'.length],
      ['return 2024.pdf', 'Tax', null, '%PDF return 2024.pdf'.length],
      ['trust.pdf', 'info-profile', null, 'trust bytes!'.length],
      ['will.PDF', 'Legal', 'will', '%PDF Signed Will.PDF'.length],
    ]);
    for (const doc of mine) {
      assert.equal(doc.encryptedBytes, doc.fileSize + 16, `${doc.fileName}: the ciphertext with its tag`);
      assert.deepEqual(Object.keys(JSON.parse(doc.encryptedDek)), ['ciphertext', 'nonce']);
      assert.equal(doc.mimeType, 'application/pdf');
      assert.match(doc.metadata.uploadedAt, /^\d{4}-\d{2}-\d{2}T/);
    }
    assert.equal(mine.find((d) => d.fileName === 'will.PDF').metadata.label, 'Will');
    const uploads = (await cloudRequests()).filter((r) => r.path === '/api/v1/documents/upload');
    assert.equal(uploads.length, 4, 'one upload per file');
    await closePage(page);
  });

  it('lists the documents of the family group members in their folders', async () => {
    const { page, email } = await signedInPage();
    const relative = uniqueEmail('relative');
    await registerAccount(relative, 'correct horse', 'Mere', 'Relative');
    const owner = await cloudLogin(email);
    const other = await cloudLogin(relative);
    const as = (tokens) => ({ Authorization: `Bearer ${tokens.accessToken}`, 'Content-Type': 'application/json' });
    const call = async (tokens, path, body) => {
      const response = await fetch(`${process.env.E2E_CLOUD_URL}/api/v1/${path}`, { method: 'POST', headers: as(tokens), body: JSON.stringify(body ?? {}) });
      assert.ok(response.ok, `${path}: ${response.status} ${await response.clone().text()}`);
      return response.json();
    };
    await call(owner, 'family/create');
    await call(owner, 'family/invite', { email: relative });
    const notes = await (await fetch(`${process.env.E2E_CLOUD_URL}/api/v1/notifications`, { headers: as(other) })).json();
    await call(other, `family/accept/${notes.notifications[0].data.token}`);
    await call(other, 'documents/upload', {
      fileName: 'Mere will.pdf', fileSize: 2048, mimeType: 'application/pdf', encryptedData: 'AAAA', nonce: 'AAAA', encryptedDek: '{}', category: 'info-profile', metadata: { uploadedAt: new Date().toISOString() },
    });

    await openDocuments(page);
    await openFolder(page, 'Shared Family Folder');
    await openFolder(page, 'Information Profile Documents');
    await item(page, 'Mere Relative').waitFor();
    assert.equal(await page.getByRole('button', { name: 'Upload Files' }).count(), 0, 'nothing is uploaded into a family folder');
    await openFolder(page, 'Mere Relative');
    await item(page, 'Mere will.pdf').waitFor();
    assert.match(await item(page, 'Mere will.pdf').textContent(), /2 KB/);
    await closePage(page);
  });

  it('shows each of two sibling folders of the same name with its own files', async () => {
    const personal = await invoke('ensure_category_folder_cmd', { category: 'personal', defaultName: 'Personal Documents' });
    const first = await invoke('create_folder_cmd', { name: 'Tax', parentId: personal.id, category: null });
    const second = await invoke('create_folder_cmd', { name: 'Tax', parentId: personal.id, category: null });
    await storeFile('return 2023.pdf', first.id);
    await storeFile('return 2024.pdf', second.id);
    const { page } = await signedInPage();
    await onPage(page, async () => {
      await openDocuments(page);
      await openFolder(page, 'Personal Documents');
      const taxes = item(page, 'Tax');
      await taxes.nth(1).waitFor();
      // What the folder shows from the moment it counts as open: never the other one's file.
      for (const [index, name] of [[0, 'return 2023.pdf'], [1, 'return 2024.pdf'], [0, 'return 2023.pdf']]) {
        await taxes.nth(index).dblclick();
        const shown = await page.waitForFunction(() => {
          const area = document.querySelector('main div[aria-busy]');
          if (!area || area.getAttribute('aria-busy') !== 'false' || !area.querySelector('[role=listbox]')) return false;
          return [...area.querySelectorAll('[role=option] [title]')].map((element) => element.textContent);
        });
        assert.deepEqual(await shown.jsonValue(), [name]);
        await page.getByRole('navigation', { name: 'Breadcrumb' }).getByRole('button', { name: 'Personal' }).click();
        await taxes.nth(1).waitFor();
      }
    });
  });

  it('a right-click selects the file it opens on, so the toolbar deletes that one; Escape and a click on empty space clear the selection', async () => {
    const legal = await infoFolder('Legal');
    for (const name of ['keep.pdf', 'pointed.pdf']) await storeFile(name, legal.id);
    const { page } = await signedInPage();
    await onPage(page, async () => {
      await openLegal(page);
      await item(page, 'keep.pdf').click();
      await page.getByText('1 selected').waitFor();
      await item(page, 'pointed.pdf').click({ button: 'right' });
      await page.getByRole('menu').waitFor();
      await page.keyboard.press('Escape');
      await page.getByRole('menu').waitFor({ state: 'detached' });
      await page.getByText('1 selected').waitFor();
      assert.equal(await item(page, 'pointed.pdf').getAttribute('aria-selected'), 'true');
      assert.equal(await item(page, 'keep.pdf').getAttribute('aria-selected'), 'false');
      await page.getByRole('button', { name: 'Delete' }).click();
      await (await checkDialog(page, 'Delete pointed.pdf?')).getByRole('button', { name: 'Delete' }).click();
      await toast(page, 'Deleted "pointed.pdf"').waitFor();
      await item(page, 'pointed.pdf').waitFor({ state: 'detached' });
      assert.deepEqual((await invoke('list_files_cmd', { folderId: legal.id })).map((f) => f.original_name), ['keep.pdf']);

      await item(page, 'keep.pdf').click();
      await page.getByText('1 selected').waitFor();
      await page.keyboard.press('Escape');
      await page.getByRole('button', { name: 'Upload Files' }).waitFor();
      assert.equal(await item(page, 'keep.pdf').getAttribute('aria-selected'), 'false');

      await item(page, 'keep.pdf').click();
      await page.getByText('1 selected').waitFor();
      await page.getByText('View and manage your uploaded documents').click();
      await page.getByRole('button', { name: 'Upload Files' }).waitFor();
      assert.equal(await item(page, 'keep.pdf').getAttribute('aria-selected'), 'false');
    });
  });
});

describe('documents on a new computer', () => {
  beforeEach(resetAll);

  it('a brand-new user who opens Documents at once after signing in sees the nine sub-folders and uploads into Legal', async () => {
    const computer = await startBridge();
    try {
      const email = uniqueEmail('newcomer');
      await registerInstallation(computer.call, email);
      const page = await newPage();
      await onPage(page, async () => {
        // The dashboard's profile load waits until the documents are open
        // (it starts with initialize_app), so nothing but the documents view
        // has read the profile yet.
        let release;
        const released = new Promise((resolve) => {
          release = resolve;
        });
        await page.route(`${computer.url}/invoke/initialize_app`, async (route) => {
          await released;
          await route.continue();
        });
        await signInWithPassword(page, email, 'correct horse', computer.url);
        await pressSidebarButton(page, 'Documents');
        await item(page, 'Information Profile Documents').dblclick();
        await page.getByRole('navigation', { name: 'Breadcrumb' }).getByRole('button', { name: 'Info Profile' }).waitFor();
        release();
        await item(page, 'Financial').waitFor();
        assert.deepEqual(await shownNames(page), ['Business', 'Estate', 'Family', 'Financial', 'Healthcare', 'Insurance', 'Legal', 'Personal', 'Property']);
        assert.equal(await page.getByText('no such table').count(), 0);
        await checkScreen(page, { once: true });

        await openFolder(page, 'Legal');
        await page.getByText('This folder is empty').waitFor();
        await uploadInView(page, [pdf('first will.pdf')]);
        await toast(page, 'Uploaded 1 file(s)').waitFor();
        await item(page, 'first will.pdf').waitFor();
        const folders = (await computer.call('/invoke/list_folders_cmd')).ok;
        const legal = folders.find((f) => f.name === 'Legal');
        assert.deepEqual((await computer.call('/invoke/list_files_cmd', { body: { folderId: legal.id } })).ok.map((f) => f.original_name), ['first will.pdf']);
      });
    } finally {
      await computer.stop();
    }
  });
});
