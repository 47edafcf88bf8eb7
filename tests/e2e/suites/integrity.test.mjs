// The profile editor never loses, moves or misplaces what the person stored:
// a save whose answer arrives after a newer edit, a stored answer that the
// form shows in another spelling, and the documents of a list item that is
// removed, each against the real native core and its database.
import { before, beforeEach, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { journey, openEditor, showPanel, storedProfile, storedText, storeText, waitForStored } from '../support/editor.mjs';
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

  // A list emptied by its answer: its items' documents go under removed-item
  // names before the list empties, so a new first item's box starts empty.
  const ANSWERED_LISTS = [
    {
      name: 'properties',
      stored: { 'owns-real-estate': 'yes', 'assets.realEstate.0.address': '1 First Street' },
      panel: ['Assets', 'assets'],
      question: 'Do you own real estate?',
      answerKey: 'owns-real-estate',
      prefix: 'assets.realEstate.',
      item: 'Real Estate Property 1',
      field: { label: 'Property Address', key: 'address', value: '1 First Street' },
      box: 'real-estate-0-documents',
      removedName: 'Property Documents (removed item 1).pdf',
    },
    {
      name: 'family trusts',
      stored: {
        'estatePlanning.hasFamilyTrusts': 'yes',
        'estatePlanning.trustsCount': '1',
        'estatePlanning.trusts.0.trustName': 'Kauri Trust',
      },
      panel: ['Estate Planning', 'estate-planning'],
      question: 'Do you have any family trusts?',
      answerKey: 'estatePlanning.hasFamilyTrusts',
      prefix: 'estatePlanning.trusts.',
      item: 'Trust 1',
      field: { label: 'Trust Name', key: 'trustName', value: 'Kauri Trust' },
      box: 'trust-0-documents',
      removedName: 'Trust Documents (removed item 1).pdf',
      // Shown again, the trust list starts at its first count: no trust until one is chosen.
      grow: (panel) => panel.getByLabel('How many family trusts do you have?').selectOption('1'),
    },
    {
      name: 'companies',
      stored: {
        'business.hasBusiness': 'yes',
        'business.isCompany': 'yes',
        'business.companiesCount': '1',
        'business.companies.0.companyName': 'Acme Ltd',
      },
      panel: ['Business', 'business'],
      question: 'Company',
      answerKey: 'business.isCompany',
      prefix: 'business.companies.',
      item: 'Company 1',
      field: { label: 'Company Name', key: 'companyName', value: 'Acme Ltd' },
      box: 'company-0-certificate-of-incorporation',
      removedName: 'Certificate of Incorporation (removed item 1).pdf',
    },
  ];

  for (const list of ANSWERED_LISTS) {
    it(`answering No to the ${list.name} keeps their documents under removed-item names, and Yes again shows an empty first item`, async () => {
      await clearDocuments();
      await storeText(JSON.stringify(list.stored));
      await journey({}, async (page) => {
        await openEditor(page);
        const panel = await showPanel(page, ...list.panel);
        const item = panel.getByRole('region', { name: list.item, exact: true });
        const { label, value } = list.field;
        assert.equal(await item.getByLabel(label).inputValue(), value);
        const box = item.locator(`[data-upload-box="${list.box}"]`);
        await box.and(page.locator('[data-ready="true"]')).waitFor();
        await box.locator('input[type="file"]').setInputFiles(pdf('old deed.pdf', `the document of ${value}`));
        await box.getByText(`${list.box}.pdf`, { exact: true }).waitFor();

        const question = panel.getByRole('group', { name: list.question, exact: true });
        await question.getByRole('radio', { name: 'No' }).check();
        await waitForStored(
          (profile) => profile[list.answerKey] === 'no' && !Object.keys(profile).some((key) => key.startsWith(list.prefix)),
          `took the answer No without the ${list.name}`,
        );
        const files = await invoke('list_files_cmd', {});
        assert.deepEqual(
          files.map((file) => file.original_name),
          [list.removedName],
        );
        const [kept] = files;
        assert.equal(Buffer.from(await invoke('read_file_bytes_cmd', { fileId: kept.id }), 'base64').toString(), `the document of ${value}`);

        await question.getByRole('radio', { name: 'Yes' }).check();
        await list.grow?.(panel);
        await item.getByLabel(label).waitFor();
        assert.equal(await item.getByLabel(label).inputValue(), '');
        const newBox = item.locator(`[data-upload-box="${list.box}"]`);
        await newBox.and(page.locator('[data-ready="true"]')).waitFor();
        await newBox.getByText('Click to upload').waitFor();
        assert.equal(await newBox.getByText(list.removedName).count(), 0);
        await waitForStored((profile) => profile[list.answerKey] === 'yes', 'took the answer Yes');
        assert.equal((await storedProfile())[`${list.prefix}0.${list.field.key}`] ?? '', '');
      });
    });
  }

  it('a removal whose save is refused leaves the list, the stored profile and the documents as they were, and says so', async () => {
    await clearDocuments();
    const stored = {
      'owns-real-estate': 'yes',
      'assets.realEstate.0.address': '1 First Street',
      'assets.realEstate.1.address': '2 Second Street',
    };
    await storeText(JSON.stringify(stored));
    await journey({}, async (page) => {
      await openEditor(page);
      const assets = await showPanel(page, 'Assets', 'assets');
      const property = (n) => assets.getByRole('region', { name: `Real Estate Property ${n}` });
      for (const n of [1, 2]) {
        const box = property(n).locator(`[data-upload-box="real-estate-${n - 1}-documents"]`);
        await box.and(page.locator('[data-ready="true"]')).waitFor();
        await box.locator('input[type="file"]').setInputFiles(pdf(`deed ${n}.pdf`, `deed of property ${n}`));
        await box.getByText(`real-estate-${n - 1}-documents.pdf`, { exact: true }).waitFor();
      }
      const before = await storedText();

      // The native side refuses every save from now on.
      const refused = [];
      await page.route('**/invoke/save_profile_data', async (route) => {
        refused.push(route.request().postData());
        await route.fulfill({ status: 200, contentType: 'application/json', body: JSON.stringify({ error: 'disk I/O error' }) });
      });
      await property(1).locator('header').getByRole('button', { name: 'Remove' }).click();
      const notice = page.locator('[data-sonner-toast]').filter({ hasText: 'The item could not be removed' });
      await notice.waitFor();
      assert.match(await notice.innerText(), /disk I\/O error/);
      assert.ok(refused.length >= 1, 'the save was sent');

      // Both properties stand as they were, each with its own deed, and nothing stored changed.
      assert.equal(await assets.getByRole('region', { name: /^Real Estate Property \d$/ }).count(), 2);
      assert.equal(await property(1).getByLabel('Property Address').inputValue(), '1 First Street');
      assert.equal(await property(2).getByLabel('Property Address').inputValue(), '2 Second Street');
      await property(1).getByText('real-estate-0-documents.pdf', { exact: true }).waitFor();
      await property(2).getByText('real-estate-1-documents.pdf', { exact: true }).waitFor();
      assert.equal(await storedText(), before);
      const files = await invoke('list_files_cmd', {});
      const contents = {};
      for (const file of files) contents[file.original_name] = Buffer.from(await invoke('read_file_bytes_cmd', { fileId: file.id }), 'base64').toString();
      assert.deepEqual(contents, {
        'real-estate-0-documents.pdf': 'deed of property 1',
        'real-estate-1-documents.pdf': 'deed of property 2',
      });
    });
  });
});
