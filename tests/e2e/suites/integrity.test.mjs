// The profile editor never loses, moves or misplaces what the person stored:
// a save whose answer arrives after a newer edit, a stored answer that the
// form shows in another spelling, and the documents of a list item that is
// removed, each against the real native core and its database.
import { before, beforeEach, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { journey, openEditor, showPanel, storedProfile, storeText, waitForStored } from '../support/editor.mjs';
import { bridge, clearDocuments, eventually, invoke, resetAll, useBrowser } from '../support/harness.mjs';

useBrowser();

const pdf = (name, text) => ({ name, mimeType: 'application/pdf', buffer: Buffer.from(text) });

/**
 * Holds back the answer of the next save_profile_data call (the call itself
 * reaches the native core at once, as in the program; only its answer is
 * late). Answers `held` (resolves once the call went out) and `release`.
 */
async function holdNextSaveAnswer(page) {
  let release;
  const gate = new Promise((resolve) => (release = resolve));
  let reached;
  const held = new Promise((resolve) => (reached = resolve));
  let taken = false;
  await page.route('**/invoke/save_profile_data', async (route) => {
    if (taken) return route.continue();
    taken = true;
    const response = await route.fetch();
    reached();
    await gate;
    await route.fulfill({ response });
  });
  return { held, release: () => release() };
}

describe('profile integrity', () => {
  before(() => bridge('/invoke/initialize_app'));
  beforeEach(resetAll);

  it('a save answered after a medication was removed leaves two medications, each with its own values', async () => {
    await journey({}, async (page) => {
      const medications = {
        'healthcare.medications.count': '3',
        'healthcare.medications.0.medicationName': 'Alpha',
        'healthcare.medications.1.medicationName': 'Beta',
        'healthcare.medications.2.medicationName': 'Gamma',
        'healthcare.medications.2.dosage': '5 mg',
      };
      await storeText(JSON.stringify(medications));
      await openEditor(page);
      const panel = await showPanel(page, 'Healthcare', 'healthcare');
      const medication = (n) => panel.getByRole('region', { name: `Medication ${n}` });
      await medication(3).getByLabel('Medication Name').waitFor();

      const save = await holdNextSaveAnswer(page);
      await medication(1).getByLabel('Dosage').fill('10 mg');
      await save.held;
      // The autosave's call is out and its answer held: remove the second medication.
      await medication(2).getByRole('button', { name: 'Remove' }).click();
      assert.equal(await panel.getByRole('region', { name: /^Medication \d$/ }).count(), 2);
      save.release();

      await waitForStored((profile) => profile['healthcare.medications.count'] === '2', 'took the count of 2');
      const stored = await storedProfile();
      assert.deepEqual(
        Object.fromEntries(Object.entries(stored).filter(([key]) => /^healthcare\.medications\.\d+\.(medicationName|dosage)$/.test(key))),
        {
          'healthcare.medications.0.medicationName': 'Alpha',
          'healthcare.medications.0.dosage': '10 mg',
          'healthcare.medications.1.medicationName': 'Gamma',
          'healthcare.medications.1.dosage': '5 mg',
        },
      );
      // The late answer never brought the removed medication back on screen.
      assert.equal(await panel.getByRole('region', { name: /^Medication \d$/ }).count(), 2);
      assert.equal(await panel.getByLabel('How many medications do you take regularly?').inputValue(), '2');
      assert.equal(await medication(2).getByLabel('Medication Name').inputValue(), 'Gamma');
      assert.equal(await medication(2).getByLabel('Dosage').inputValue(), '5 mg');
    });
  });

  it('keeps a stored "Yes" to having a business, with every business key, through an edit elsewhere', async () => {
    await journey({}, async (page) => {
      await storeText(
        JSON.stringify({
          'business.hasBusiness': 'Yes',
          'business.isCompany': 'yes',
          'business.companiesCount': '1',
          'business.companies.0.companyName': 'Acme Ltd',
        }),
      );
      await openEditor(page);
      const sidebar = page.getByRole('navigation', { name: 'Profile sections' });
      await sidebar.getByRole('button', { name: 'Business Assets' }).waitFor();
      const business = await showPanel(page, 'Business', 'business');
      const question = business.getByRole('group', { name: 'Do you have any business?' });
      assert.equal(await question.getByRole('radio', { name: 'Yes' }).isChecked(), true);
      assert.equal(await business.getByRole('region', { name: 'Company 1' }).getByLabel('Company Name').inputValue(), 'Acme Ltd');

      const personal = await showPanel(page, 'Personal Info', 'personal-info');
      await personal.getByLabel('Place of Birth').fill('Napier');
      await waitForStored((profile) => profile['personal.placeOfBirth'] === 'Napier', 'held the edit');
      const stored = await storedProfile();
      assert.equal(stored['business.hasBusiness'], 'Yes');
      assert.equal(stored['business.companies.0.companyName'], 'Acme Ltd');
      assert.equal(stored['business.companiesCount'], '1');
      await sidebar.getByRole('button', { name: 'Business Liabilities' }).waitFor();
    });
  });

  it('moves the documents of the properties behind a removed one with them, and shows the removed one\'s in no box', async () => {
    await clearDocuments();
    await storeText('{}');
    await journey({}, async (page) => {
      await openEditor(page);
      const assets = await showPanel(page, 'Assets', 'assets');
      await assets.getByRole('group', { name: 'Do you own real estate?' }).getByRole('radio', { name: 'Yes' }).check();
      const property = (n) => assets.getByRole('region', { name: `Real Estate Property ${n}` });
      const upload = async (n, file) => {
        const box = property(n).locator(`[data-upload-box="real-estate-${n - 1}-documents"]`);
        await box.and(page.locator('[data-ready="true"]')).waitFor();
        await box.locator('input[type="file"]').setInputFiles(file);
        await box.getByText(`real-estate-${n - 1}-documents.pdf`, { exact: true }).waitFor();
      };
      await property(1).getByLabel('Property Address').fill('1 First Street');
      await upload(1, pdf('first deed.pdf', 'deed of the first property'));
      await assets.getByRole('button', { name: 'Add Another Property' }).click();
      await property(2).getByLabel('Property Address').fill('2 Second Street');
      await upload(2, pdf('second deed.pdf', 'deed of the second property'));
      await waitForStored((profile) => profile['assets.realEstate.1.address'] === '2 Second Street', 'held both properties');

      await property(1).locator('header').getByRole('button', { name: 'Remove' }).click();
      await eventually(async () => (await assets.getByRole('region', { name: /^Real Estate Property \d$/ }).count()) === 1, 'one property left');
      await waitForStored(
        (profile) => profile['assets.realEstate.0.address'] === '2 Second Street' && !('assets.realEstate.1.address' in profile),
        'moved the second property up',
      );

      // The property left shows its own deed; the removed one's is in the folder under a name no box finds.
      const files = await invoke('list_files_cmd', {});
      const contentOf = async (name) => {
        const file = files.find((candidate) => candidate.original_name === name);
        assert.ok(file, `${name} among ${files.map((f) => f.original_name)}`);
        return Buffer.from(await invoke('read_file_bytes_cmd', { fileId: file.id }), 'base64').toString();
      };
      assert.equal(await contentOf('real-estate-0-documents.pdf'), 'deed of the second property');
      assert.equal(await contentOf('Property Documents (removed item 1).pdf'), 'deed of the first property');
      assert.equal(files.filter((file) => /real-estate-1-documents/.test(file.original_name)).length, 0);
      const box = property(1).locator('[data-upload-box="real-estate-0-documents"]');
      await box.getByText('real-estate-0-documents.pdf', { exact: true }).waitFor();

      // A new second property starts with an empty box.
      await assets.getByRole('button', { name: 'Add Another Property' }).click();
      await property(2).locator('[data-upload-box="real-estate-1-documents"]').getByText('Click to upload').waitFor();
    });
  });
});
