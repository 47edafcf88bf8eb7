// The settings view against the devcloud and the real native core: the
// family group between two users on installations of their own (create,
// invite through the user search, accept through the notification, remove),
// the account deletion, and Export and Import of the Data tab.
import { after, before, beforeEach, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { readdir, readFile } from 'node:fs/promises';
import path from 'node:path';
import { bridge, BRIDGE_URL, closePage, cloud, newPage, registerAccount, resetAll, showView, signInWithPassword, startBridge, uniqueEmail, useBrowser } from '../support/harness.mjs';
import { storedProfile, storedText, storeText } from '../support/editor.mjs';
import { checkDialog, checkScreen } from '../support/a11y.mjs';

useBrowser();

async function signedIn(email, base = BRIDGE_URL) {
  const page = await newPage();
  await signInWithPassword(page, email, 'correct horse', base);
  return page;
}

async function openSettings(page, tab) {
  await showView(page, 'Settings');
  await page.getByRole('heading', { name: 'Settings' }).waitFor();
  await page.getByRole('tab', { name: tab }).click();
  await page.getByRole('tabpanel', { name: tab }).waitFor();
  await checkScreen(page);
}

const toast = (page, text) => page.locator('[data-sonner-toast]').filter({ hasText: text });

describe('the family group', () => {
  let second;
  before(async () => {
    second = await startBridge();
  });
  after(async () => {
    await second?.stop();
  });
  beforeEach(resetAll);

  it('is created, a second user is invited, accepts through the notification, and is removed', async () => {
    const owner = uniqueEmail('owner');
    const member = uniqueEmail('member');
    await registerAccount(owner, 'correct horse', 'Ana', 'Owner');
    await registerAccount(member, 'correct horse', 'Sam', 'Rivers');
    const pages = [];
    try {
      const ownerPage = await signedIn(owner);
      pages.push(ownerPage);
      await openSettings(ownerPage, 'Family');
      await ownerPage.getByText('You are not part of a family group yet. Create one to start inviting family members.').waitFor();
      await ownerPage.getByRole('button', { name: 'Create Family Group' }).click();
      await toast(ownerPage, 'Family group created!').waitFor();
      await ownerPage.getByText('Manage your family members (1/6 members)').waitFor();
      const rows = ownerPage.getByTestId('family-member');
      assert.equal(await rows.count(), 1);
      await rows.first().getByText('Owner', { exact: true }).waitFor();

      // The invitation, from the keyboard: the search needs three characters.
      await ownerPage.getByRole('button', { name: 'Invite Member' }).click();
      const dialog = await checkDialog(ownerPage, 'Invite Family Member');
      await dialog.getByRole('combobox', { name: 'Search Users' }).click();
      const search = ownerPage.getByPlaceholder('Type at least 3 characters...');
      await search.fill('me');
      await ownerPage.getByText('Type at least 3 characters to search').waitFor();
      await checkDialog(ownerPage, 'Search Users');
      await search.fill('member.');
      await ownerPage.getByRole('option', { name: new RegExp(member.replace(/[.+]/g, '\\$&')) }).waitFor();
      await search.press('Enter');
      await dialog.getByTestId('chosen-user').getByText(member).waitFor();
      await dialog.getByRole('button', { name: 'Send Invitation' }).click();
      await toast(ownerPage, 'Invitation sent to Sam Rivers').waitFor();
      await dialog.waitFor({ state: 'detached' });
      const pending = rows.filter({ hasText: member });
      await pending.getByText('Pending').waitFor();
      assert.equal(await pending.getByRole('button').count(), 0, 'a pending member cannot be removed');

      // The second user accepts on their own installation.
      const memberPage = await signedIn(member, second.url);
      pages.push(memberPage);
      await memberPage.getByRole('button', { name: 'Notifications' }).click();
      const invitation = memberPage.getByTestId('notification').filter({ hasText: 'Family group invitation' });
      await invitation.waitFor();
      await checkDialog(memberPage, 'Notifications');
      await invitation.getByRole('button', { name: 'Accept' }).click();
      await invitation.waitFor({ state: 'detached' });
      await memberPage.keyboard.press('Escape');
      await openSettings(memberPage, 'Family');
      await memberPage.getByText('Manage your family members (2/6 members)').waitFor();

      // The owner's panel reads the group again when the tab opens again.
      await ownerPage.getByRole('tab', { name: 'Account' }).click();
      await ownerPage.getByRole('tab', { name: 'Family' }).click();
      const accepted = rows.filter({ hasText: member });
      await accepted.getByText('Active').waitFor();
      await accepted.getByText('Sam Rivers').waitFor();
      await accepted.getByText(/^Joined /).waitFor();
      await accepted.getByRole('button', { name: `Remove ${member}` }).click();
      const confirm = await checkDialog(ownerPage, 'Remove Family Member');
      await confirm.getByText(`Are you sure you want to remove ${member} from the family group?`, { exact: false }).waitFor();
      await confirm.getByRole('button', { name: 'Remove Member' }).click();
      await toast(ownerPage, `Removed ${member} from family group`).waitFor();
      await accepted.waitFor({ state: 'detached' });
      await ownerPage.getByText('Manage your family members (1/6 members)').waitFor();

      for (const page of pages.splice(0)) await closePage(page);
    } finally {
      for (const page of pages) await page.context().close();
    }
  });
});

describe('deleting the account', () => {
  beforeEach(resetAll);

  it('is enabled only by the exact text, deletes the account and signs out', async () => {
    const email = uniqueEmail('leaving');
    await registerAccount(email);
    const page = await signedIn(email);
    await openSettings(page, 'Data');
    await page.getByRole('button', { name: 'Delete', exact: true }).click();
    const dialog = await checkDialog(page, 'Delete Account');
    const field = dialog.getByPlaceholder('DELETE MY ACCOUNT');
    const confirm = dialog.getByRole('button', { name: 'Delete Account Permanently' });
    await field.fill('delete my account');
    assert.equal(await confirm.isDisabled(), true);
    await field.press('Enter');
    await dialog.getByText('You must type "DELETE MY ACCOUNT" exactly').waitFor();
    await field.fill('DELETE MY ACCOUNT');
    assert.equal(await confirm.isDisabled(), false);
    await confirm.click();
    await page.waitForURL(BRIDGE_URL + '/');
    await page.getByText('Welcome back').waitFor();
    const login = await cloud('/api/v1/auth/login', { body: { email, password: 'correct horse' } });
    assert.notEqual(login.status, 200, 'the account is gone');
    const credentials = await bridge('/invoke/get_credential', { body: { service: 'Quillory', account: 'credentials:default_user' } });
    assert.ok(!('ok' in credentials) || !JSON.parse(credentials.ok).ql_refresh_token, 'the tokens are gone');
    await closePage(page);
  });
});

describe('Export and Import', () => {
  const PROFILE = {
    'personal.fullName': 'Ana Tester',
    'personal.emergency.count': '1',
    'personal.emergency.0.fullName': 'Sam Rivers',
    'estatePlanning.hasWill': 'yes',
    _lastModified: 1_700_000_000_000,
  };
  let email;
  beforeEach(async () => {
    await resetAll();
    email = uniqueEmail('data');
    await registerAccount(email);
    // The data folders, as the program makes them when the editor first opens
    // (its answer may be an error: this installation has no identity key yet).
    await bridge('/invoke/initialize_app');
    await storeText(JSON.stringify(PROFILE));
  });

  async function dataDir() {
    const answer = await bridge('/invoke/get_data_dir_cmd');
    assert.ok('ok' in answer, JSON.stringify(answer));
    return answer.ok;
  }

  it('writes a PDF and downloads the stored profile as a JSON file', async () => {
    const page = await signedIn(email);
    await openSettings(page, 'Data');
    const format = page.getByLabel('Export Format');
    assert.equal(await format.inputValue(), 'pdf');
    await page.getByRole('button', { name: 'Export' }).click();
    const pdf = path.join(await dataDir(), 'exports', 'information_profile.pdf');
    await toast(page, `Profile exported to ${pdf}`).waitFor();
    assert.equal((await readFile(pdf)).subarray(0, 5).toString(), '%PDF-');

    await format.selectOption('json');
    const [download] = await Promise.all([page.waitForEvent('download'), page.getByRole('button', { name: 'Export' }).click()]);
    assert.equal(download.suggestedFilename(), 'information_profile.json');
    assert.deepEqual(JSON.parse(await readFile(await download.path(), 'utf8')), PROFILE);
    await toast(page, 'Profile downloaded as information_profile.json').waitFor();
    await closePage(page);
  });

  it('refuses a file that is not a profile and changes nothing', async () => {
    const before = await storedText();
    const page = await signedIn(email);
    await openSettings(page, 'Data');
    const input = page.getByTestId('import-file');
    for (const [name, content, reason] of [
      ['settings.json', '{"fontSize":"large","personal.fullName":"Mere"}', '"fontSize" is not a field of the Information Profile.'],
      ['broken.json', '{"personal.fullName": "Mere"', 'The file is not valid JSON.'],
    ]) {
      await input.setInputFiles({ name, mimeType: 'application/json', buffer: Buffer.from(content) });
      const refusal = toast(page, `Cannot import ${name}`);
      await refusal.getByText(`${reason} Your profile was not changed.`).waitFor();
      await checkScreen(page);
    }
    assert.equal(await page.getByRole('dialog').count(), 0);
    assert.equal(await storedText(), before);
    await closePage(page);
  });

  it('replaces the profile with a good file after asking, and after a snapshot of the database', async () => {
    const backups = path.join(await dataDir(), 'backups');
    const snapshotsBefore = (await readdir(backups).catch(() => [])).filter((name) => name.startsWith('snapshot_'));
    const page = await signedIn(email);
    await openSettings(page, 'Data');
    const imported = { 'personal.fullName': 'Mere Ngata', 'personal.emergency.count': '0', 'estatePlanning.hasWill': 'no', __auto__4: true };
    await page.getByTestId('import-file').setInputFiles({
      name: 'mere.json',
      mimeType: 'application/json',
      buffer: Buffer.from(JSON.stringify(imported)),
    });
    const dialog = await checkDialog(page, 'Replace your profile?');
    await dialog.getByText('mere.json holds 4 fields.', { exact: false }).waitFor();
    assert.deepEqual(await storedProfile(), PROFILE, 'nothing changes before the answer');
    await dialog.getByRole('button', { name: 'Replace Profile' }).click();
    await toast(page, 'Profile imported: 4 fields from mere.json').waitFor();
    await dialog.waitFor({ state: 'detached' });
    await checkScreen(page);

    const { _lastModified: stamped, ...rest } = await storedProfile();
    assert.deepEqual(rest, imported);
    assert.ok(stamped > PROFILE._lastModified, 'stamped as changed now');
    const snapshots = (await readdir(backups)).filter((name) => name.startsWith('snapshot_') && !snapshotsBefore.includes(name));
    assert.equal(snapshots.length, 1, `one new snapshot: ${snapshots}`);
    await closePage(page);
  });
});
