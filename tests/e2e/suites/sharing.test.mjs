// Sharing sections of the profile between three users, each on an
// installation of their own (a devbridge with its own data folder and
// identity key): the owner shares two sections with the second user, one to
// view and one to suggest changes; the second user opens both through the
// real native cryptography and suggests a change; the third user sees none
// and cannot open them; a revoked share shows "Revoked".
import assert from 'node:assert/strict';
import { after, before, beforeEach, describe, it } from 'node:test';
import { checkDialog, checkScreen } from '../support/a11y.mjs';
import { fillControls, leaveEditor, openEditor, shownValues, showPanel, storeText, waitForStored } from '../support/editor.mjs';
import {
  bridge,
  BRIDGE_URL,
  closePage,
  cloudState,
  eventually,
  newPage,
  registerInstallation,
  resetAll,
  showView,
  signInWithPassword,
  startBridge,
  uniqueEmail,
  useBrowser,
} from '../support/harness.mjs';

useBrowser();

const PROFILE = {
  'personal.fullName': 'Ana Owner',
  'personal.placeOfBirth': 'Auckland',
  'family.spouse.hasSpousePartner': 'yes',
  'family.spouse.fullName': 'Sam Partner',
  'healthcare.allergies': 'penicillin',
  _lastModified: Date.now(),
};

const storeProfile = (profile) => storeText(JSON.stringify(profile));

async function signedIn(email, base) {
  const page = await newPage();
  await page.addInitScript(() => localStorage.setItem('profile-tour-completed', 'true'));
  await signInWithPassword(page, email, 'correct horse', base);
  return page;
}

async function openSharing(page) {
  await showView(page, 'Sharing & Access');
  await page.getByRole('heading', { name: 'Share Your Information Profile' }).waitFor();
  await page.getByRole('region', { name: 'People With Access' }).getByText('Loading...').waitFor({ state: 'detached' });
  await checkScreen(page, { once: true });
}

/** Shares one section with the user found by `search`, in the share dialog. */
async function share(page, { search, email, role, section, keyboard = false }) {
  await page.getByRole('button', { name: 'Share Profile Sections' }).click();
  const dialog = await checkDialog(page, 'Share Profile Sections');
  const input = dialog.getByLabel('Recipient Email');
  await input.fill(search);
  const option = dialog.getByRole('option', { name: new RegExp(email.replace(/[.+]/g, '\\$&')) });
  await option.waitFor();
  if (keyboard) {
    await input.press('ArrowDown');
    await input.press('Enter');
  } else {
    await option.click();
  }
  await dialog.getByText(`User selected: ${email}`).waitFor();
  await dialog.getByLabel('Access Role').selectOption(role);
  await dialog.getByRole('checkbox', { name: section }).check();
  await dialog.getByRole('button', { name: 'Share Sections' }).click();
  await dialog.getByText('Sections Shared Successfully!').waitFor();
  await dialog.waitFor({ state: 'detached' });
}

function row(page, region, sectionName) {
  return page.getByRole('region', { name: region }).getByRole('listitem').filter({ hasText: sectionName });
}

describe('sharing sections between three users', () => {
  let second;
  let third;
  before(async () => {
    await bridge('/invoke/initialize_app');
    [second, third] = await Promise.all([startBridge(), startBridge()]);
  });
  after(async () => {
    await Promise.all([second?.stop(), third?.stop()]);
  });
  beforeEach(resetAll);

  it('shows the recipient of "Assets" and "Personal Information" every value the owner\'s panels show', async () => {
    const owner = uniqueEmail('owner');
    const reader = uniqueEmail('reader');
    await registerInstallation(bridge, owner);
    await registerInstallation(second.call, reader);
    await storeText('{}');

    const pages = [];
    try {
      // The owner fills both panels to the last field, then opens the editor again to see what was stored.
      const ownerPage = await signedIn(owner, BRIDGE_URL);
      pages.push(ownerPage);
      await openEditor(ownerPage);
      await fillControls(await showPanel(ownerPage, 'Personal Info', 'personal-info'), { count: 2 });
      await fillControls(await showPanel(ownerPage, 'Assets', 'assets'), { count: 2, adds: { 'Add Another Property': 1, '+ Add Account': 1 } });
      await waitForStored(
        (profile) =>
          profile['contact.mobile'] === 'contact.mobile text' &&
          profile['owns-real-estate'] === 'yes' &&
          profile['assets.realEstate.1.address'] === 'assets.realEstate.1.address text',
        'took both panels',
      );
      await leaveEditor(ownerPage);
      await openEditor(ownerPage);
      const shown = {};
      for (const [label, view, section] of [
        ['Personal Info', 'personal-info', 'Personal Information'],
        ['Assets', 'assets', 'Assets'],
      ]) {
        shown[section] = await shownValues(await showPanel(ownerPage, label, view));
      }
      await leaveEditor(ownerPage);

      await openSharing(ownerPage);
      await ownerPage.getByRole('button', { name: 'Sync Profile to Sections' }).click();
      await ownerPage.getByText('✅ Profile synced successfully! Your information is now available to share.').waitFor();
      await share(ownerPage, { search: 'reader', email: reader, role: 'viewer', section: 'Personal Information' });
      await share(ownerPage, { search: 'reader', email: reader, role: 'viewer', section: 'Assets' });

      const readerPage = await signedIn(reader, second.url);
      pages.push(readerPage);
      await openSharing(readerPage);
      await readerPage.getByRole('button', { name: `${owner}'s Information Profile` }).click();
      // Among them the answers that show the section's blocks, and the fields no field word names.
      const answers = {
        'Personal Information': { will: 'yes', 'power-attorney': 'yes', 'contact.mobile': 'contact.mobile text' },
        Assets: { 'owns-real-estate': 'yes', 'assets.realEstate.1.address': 'assets.realEstate.1.address text' },
      };
      for (const [sectionName, title] of [
        ['personal_information', 'Personal Information'],
        ['assets', 'Assets'],
      ]) {
        await row(readerPage, 'Shared With Me', sectionName).getByRole('button', { name: 'View' }).click();
        const viewer = readerPage.getByRole('dialog', { name: title });
        await viewer.getByText('View Only:').waitFor();
        const expected = shown[title];
        const seen = await eventually(async () => {
          const values = await shownValues(viewer);
          return Object.keys(expected).every((key) => values[key] === expected[key]) ? values : null;
        }, `the viewer of ${title} showed the owner's values`).catch(async (error) => {
          const values = await shownValues(viewer);
          const missing = Object.keys(expected).filter((key) => values[key] !== expected[key]);
          assert.fail(`${error.message}; differing: ${missing.map((key) => `${key}: ${values[key]} ≠ ${expected[key]}`).join(', ')}`);
        });
        assert.ok(Object.keys(expected).length > 20, `${title} shows ${Object.keys(expected).length} values`);
        await checkDialog(readerPage, title);
        assert.deepEqual(Object.fromEntries(Object.keys(answers[title]).map((key) => [key, seen[key]])), answers[title]);
        await viewer.getByRole('button', { name: 'Close' }).click();
        await viewer.waitFor({ state: 'detached' });
      }

      for (const page of pages.splice(0)) await closePage(page);
    } finally {
      for (const page of pages) await page.context().close();
    }
  });

  it('shares a section to view and one to suggest, opens both as the recipient, and revokes one', async () => {
    const owner = uniqueEmail('owner');
    const reader = uniqueEmail('reader');
    const outsider = uniqueEmail('outsider');
    await registerInstallation(bridge, owner);
    await registerInstallation(second.call, reader);
    await registerInstallation(third.call, outsider);
    await storeProfile(PROFILE);

    const pages = [];
    try {
      // The owner makes the cloud sections and shares two of them.
      const ownerPage = await signedIn(owner, BRIDGE_URL);
      pages.push(ownerPage);
      await openSharing(ownerPage);
      await ownerPage.getByText('No sections available yet').waitFor();
      assert.equal(await ownerPage.getByRole('button', { name: 'Share Profile Sections' }).isDisabled(), true);
      await ownerPage.getByRole('button', { name: 'Sync Profile to Sections' }).click();
      await ownerPage.getByText('✅ Profile synced successfully! Your information is now available to share.').waitFor();
      await ownerPage.getByText('3 sections available to share').waitFor();
      await share(ownerPage, { search: 'reader', email: reader, role: 'viewer', section: 'Family Members' });
      await share(ownerPage, { search: 'reader', email: reader, role: 'suggester', section: 'Personal Information', keyboard: true });
      await ownerPage.getByText('2 sections shared').waitFor();
      assert.match(await row(ownerPage, 'People With Access', 'family_members').textContent(), /Viewer/);
      assert.match(await row(ownerPage, 'People With Access', 'personal_information').textContent(), /Suggester/);
      await checkScreen(ownerPage);

      // The second user opens both sections with their own identity key.
      const readerPage = await signedIn(reader, second.url);
      pages.push(readerPage);
      await openSharing(readerPage);
      await readerPage.getByRole('button', { name: `${owner}'s Information Profile` }).click();
      await row(readerPage, 'Shared With Me', 'family_members').getByRole('button', { name: 'View' }).click();
      let viewer = readerPage.getByRole('dialog', { name: 'Family Members' });
      await viewer.getByText('View Only:').waitFor();
      const spouse = viewer.getByLabel('Full Name', { exact: true });
      await readerPage.waitForFunction((element) => element.value === 'Sam Partner', await spouse.elementHandle());
      assert.equal(await spouse.isDisabled(), true);
      await checkDialog(readerPage, 'Family Members');
      assert.equal(await viewer.getByRole('button', { name: 'Submit Suggestion' }).count(), 0);
      await viewer.getByRole('button', { name: 'Close' }).click();
      await viewer.waitFor({ state: 'detached' });

      await row(readerPage, 'Shared With Me', 'personal_information').getByRole('button', { name: 'View' }).click();
      viewer = readerPage.getByRole('dialog', { name: 'Personal Information' });
      const fullName = viewer.getByLabel('Full Legal Name *');
      await readerPage.waitForFunction((element) => element.value === 'Ana Owner', await fullName.elementHandle());
      await checkDialog(readerPage, 'Personal Information');
      await viewer.getByLabel('Place of Birth').fill('Wellington');
      await viewer.getByRole('button', { name: 'Submit Suggestion' }).click();
      await readerPage.getByText('Suggestion submitted! The owner will review it.').waitFor();
      await viewer.waitFor({ state: 'detached' });

      const state = await cloudState(owner);
      const personal = state.sections.find((section) => section.sectionName === 'personal_information');
      assert.equal(personal.suggestions.length, 1);
      assert.equal(personal.suggestions[0].suggestedData['personal.placeOfBirth'], 'Wellington');
      assert.equal(personal.suggestions[0].suggestedData['personal.fullName'], 'Ana Owner');

      // The third user sees nothing, and the key wrapped for the second user does not open for them.
      const outsiderPage = await signedIn(outsider, third.url);
      pages.push(outsiderPage);
      await openSharing(outsiderPage);
      await outsiderPage.getByText('No sections have been shared with you yet.').waitFor();
      const wrapped = state.shares.find((entry) => entry.sectionId === personal.id).encryptedDek;
      const ownerKey = (await bridge('/invoke/get_public_key')).ok;
      const attempt = { encryptedData: personal.encryptedData, nonce: personal.nonce, encryptedDek: wrapped, ownerPublicKey: ownerKey };
      await third.call('/invoke/ensure_signing_key_loaded');
      assert.match((await third.call('/invoke/decrypt_shared_section', { body: attempt })).error, /^Decryption failed: /);
      const opened = await second.call('/invoke/decrypt_shared_section', { body: attempt });
      assert.equal(JSON.parse(opened.ok.plaintext)['personal.fullName'], 'Ana Owner');

      // The owner revokes the viewer's share.
      await row(ownerPage, 'People With Access', 'family_members').getByRole('button', { name: 'Revoke' }).click();
      await row(ownerPage, 'People With Access', 'family_members').getByText('Revoked').waitFor();
      assert.equal(await row(ownerPage, 'People With Access', 'family_members').getByRole('button', { name: 'Revoke' }).count(), 0);
      assert.equal(await row(ownerPage, 'People With Access', 'personal_information').getByRole('button', { name: 'Revoke' }).count(), 1);

      await readerPage.getByRole('button', { name: 'Refresh' }).click();
      await readerPage.getByRole('button', { name: `${owner}'s Information Profile` }).getByText('1 section shared with you').waitFor();
      await readerPage.goto(`${second.url}/shared`);
      await readerPage.getByRole('heading', { name: 'personal_information' }).waitFor();
      await checkScreen(readerPage);
      assert.equal(await readerPage.getByRole('button', { name: 'View & Suggest' }).count(), 1);
      assert.equal(await readerPage.getByText(`From: ${owner}`).count(), 1);

      for (const page of pages.splice(0)) await closePage(page);
    } finally {
      for (const page of pages) await page.context().close();
    }
  });
});
