// The business panel and its two sub-views against the real native commands
// and the real encrypted database: companies with directors, a trust with
// beneficiaries and summary rows, business assets and liabilities grouped by
// business, their statement entries, and profiles that earlier versions
// saved with automatic keys.
import { before, beforeEach, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { journey, openEditor, pick, showPanel, storedProfile, storeText, waitForStored } from '../support/editor.mjs';
import { bridge, resetAll, useBrowser } from '../support/harness.mjs';
import { checkScreen } from '../support/a11y.mjs';
import { installReactProbe, waitForStatementEntries } from '../support/reactState.mjs';

useBrowser();

const answer = (panel, question, choice = 'Yes') =>
  panel.getByRole('group', { name: question, exact: true }).getByRole('radio', { name: choice }).check();

const BUSINESS_PREFIXES = ['business.', 'businessAssets.', 'businessLiabilities.'];

/** The stored profile's keys of the business views. */
function businessKeys(profile) {
  return Object.fromEntries(Object.entries(profile).filter(([key]) => BUSINESS_PREFIXES.some((prefix) => key.startsWith(prefix))));
}

async function reopen(page) {
  await page.reload();
  await openEditor(page);
}

/** Adds an item card and fills it: the business and type by pointer, the figures by typing. */
async function addCard(panel, addLabel, typeList, { business, type, fields }) {
  await panel.getByRole('button', { name: addLabel }).click();
  const card = panel.getByRole('region', { name: 'Untitled' });
  if (business) await pick(card, 'Business Name *', business);
  await pick(card, typeList, type);
  const filled = panel.getByRole('region', { name: type });
  for (const [label, value] of fields) await filled.getByLabel(label, { exact: true }).fill(value);
  return filled;
}

// Earlier versions stored one business trust's beneficiary, adviser and
// summary rows under automatic keys, their positions counted over the whole
// page of that layout: personal information, family members and insurance
// (positions 0 to 46), then the business panel.
const LEGACY_ANSWERS = {
  'business.hasBusiness': 'yes',
  'business.isBusinessTrust': 'yes',
  'business.businessTrustsCount': '1',
  'business.trusts.0.name': 'Smith Trust',
  'business.hasBankAccounts': 'no',
  'business.hasLoans': 'no',
  'business.isGstRegisteredTrust': 'no',
};
const LEGACY_AUTO = {
  __auto__67: 'Ben Smith',
  __auto__68: 'AB123',
  __auto__69: 'ben@example.test',
  __auto__76: 'Accountant',
  __auto__77: 'Alice Ledger',
  __auto__78: 'alice@example.test',
  __auto__79: 'Real Estate',
  __auto__80: 'Office',
  __auto__81: '900000',
  __auto__82: 'Business Loan',
  __auto__83: 'ANZ loan',
  __auto__84: '250000',
};

const autoKeys = (profile) => Object.fromEntries(Object.entries(profile).filter(([key]) => key.startsWith('__auto__')));

/** The controls that earlier versions showed without a name. */
const UNNAMED_EARLIER = /^business\.trusts\.\d+\.(?:(?:beneficiaries|loans|advisors|assetsSummary|liabilitiesSummary)\.\d+\.|gstFiling)/;

/**
 * A profile as earlier versions saved it: what the editor saves for the
 * answers (every control on the page), without the keys of the controls
 * that had no name then, with their automatic keys.
 */
async function savedEarlier(page) {
  await storeText(JSON.stringify(LEGACY_ANSWERS));
  await reopen(page);
  const personal = await showPanel(page, 'Personal Info', 'personal-info');
  await personal.getByLabel('Place of Birth').fill('Nelson');
  await waitForStored((profile) => profile['personal.placeOfBirth'] === 'Nelson', 'held the page');
  const saved = Object.entries(await storedProfile()).filter(([key]) => !UNNAMED_EARLIER.test(key));
  return { ...Object.fromEntries(saved), ...LEGACY_AUTO };
}

describe('business catalogue', () => {
  before(() => bridge('/invoke/initialize_app'));
  beforeEach(async () => {
    await resetAll();
    await storeText('{}');
  });

  it('keeps companies with directors, a trust with beneficiaries, business assets and a liability across reloads and saves, with their entries', async () => {
    await journey({ beforeSignIn: installReactProbe }, async (page) => {
      await openEditor(page);
      let business = await showPanel(page, 'Business', 'business');
      await answer(business, 'Do you have any business?');
      await answer(business, 'Company');
      await business.getByLabel('How many companies do you have?').selectOption('2');
      const first = business.getByRole('region', { name: 'Company 1' });
      const second = business.getByRole('region', { name: 'Company 2' });
      await first.getByLabel('Company Name').fill('Acme Ltd');
      await first.getByRole('button', { name: '+ Add Director' }).click();
      await first.getByRole('button', { name: '+ Add Director' }).click();
      await first.getByPlaceholder('Director name').nth(0).fill('Dan One');
      await first.getByPlaceholder('Director name').nth(1).fill('Dee Two');
      await second.getByLabel('Company Name').fill('Beta Ltd');
      // Adding a director to the first company adds none to the second.
      assert.equal(await second.getByPlaceholder('Director name').count(), 0);

      await answer(business, 'Business Trust');
      const trust = business.getByRole('region', { name: 'Business Trust 1' });
      await trust.getByLabel('Name of Trust').fill('Smith Trust');
      await trust.getByRole('button', { name: '+ Add Beneficiary' }).click();
      await trust.getByRole('button', { name: '+ Add Beneficiary' }).click();
      await trust.getByPlaceholder('Beneficiary name').nth(0).fill('Bea One');
      await trust.getByPlaceholder('Beneficiary name').nth(1).fill('Bob Two');
      await trust.getByRole('button', { name: '+ Add Asset' }).click();
      await trust.getByLabel('Category').selectOption('Cash');
      await trust.getByLabel('Name/Description').fill('Petty cash');
      await trust.getByLabel('Value ($)').fill('5000');
      await waitForStored((profile) => profile['business.trusts.0.assetsSummary.0.value'] === '5000', 'held the summary asset');
      await checkScreen(page);

      // The sub-views are offered once the loaded profile has a business; their drop-downs offer its names.
      await reopen(page);
      let assets = await showPanel(page, 'Business Assets', 'business-assets');
      await assets.getByRole('button', { name: 'Add Asset' }).click();
      await assets.getByRole('region', { name: 'Untitled' }).getByRole('combobox', { name: 'Business Name *' }).click();
      const names = await assets.getByRole('listbox', { name: 'Business Name *' }).getByRole('option').allTextContents();
      assert.deepEqual(names, ['Acme Ltd', 'Beta Ltd', 'Smith Trust']);
      await page.keyboard.press('Escape');
      await assets.getByRole('button', { name: 'Delete asset' }).click();
      const office = await addCard(assets, 'Add Asset', 'Asset Type *', {
        business: 'Acme Ltd',
        type: 'Real Estate/Property',
        fields: [
          ['Description', 'Office'],
          ['Total Asset Value *', '2000000'],
          ['Your Ownership %', '50'],
        ],
      });
      await office.getByText('$1,000,000.00').waitFor();
      await addCard(assets, 'Add Asset', 'Asset Type *', {
        business: 'Smith Trust',
        type: 'Vehicles',
        fields: [['Total Asset Value *', '30000']],
      });
      let liabilities = await showPanel(page, 'Business Liabilities', 'business-liabilities');
      await addCard(liabilities, 'Add Liability', 'Liability Type *', {
        business: 'Beta Ltd',
        type: 'Business Loan',
        fields: [
          ['Creditor/Lender', 'ANZ'],
          ['Total Liability Amount *', '500000'],
          ['Your Responsibility %', '50'],
        ],
      });
      await waitForStored((profile) => profile['businessLiabilities.0.ownershipPercentage'] === '50', 'held the liability');
      await waitForStored((profile) => profile['businessAssets.1.totalValue'] === '30000', 'held the second asset');

      const expected = {
        assets: [
          { id: 'business-asset-0', category: 'Cash', name: 'Petty cash', description: '', value: 5000, source: 'business:assets' },
          {
            id: 'business-asset-0',
            category: 'Real Estate/Property',
            name: 'Acme Ltd - Office',
            description: 'Ownership: 50% of $2,000,000',
            value: 1000000,
            source: 'business-specific:assets',
          },
          {
            id: 'business-asset-1',
            category: 'Vehicles',
            name: 'Smith Trust - Vehicles',
            description: 'Ownership: 100% of $30,000',
            value: 30000,
            source: 'business-specific:assets',
          },
        ],
        liabilities: [
          {
            id: 'business-liability-0',
            category: 'Business Loan',
            name: 'Beta Ltd - Business Loan',
            description: 'Ownership: 50% of $500,000',
            value: 250000,
            source: 'business-specific:liabilities',
          },
        ],
      };
      assert.deepEqual(await waitForStatementEntries(page, expected), expected);
      const saved = businessKeys(await storedProfile());

      // Every value is back in its control after a reload.
      await reopen(page);
      business = await showPanel(page, 'Business', 'business');
      const company = (n) => business.getByRole('region', { name: `Company ${n}` });
      assert.equal(await company(1).getByLabel('Company Name').inputValue(), 'Acme Ltd');
      assert.equal(await company(2).getByLabel('Company Name').inputValue(), 'Beta Ltd');
      assert.equal(await company(1).getByPlaceholder('Director name').nth(0).inputValue(), 'Dan One');
      assert.equal(await company(1).getByPlaceholder('Director name').nth(1).inputValue(), 'Dee Two');
      assert.equal(await company(2).getByPlaceholder('Director name').count(), 0);
      const reloadedTrust = business.getByRole('region', { name: 'Business Trust 1' });
      assert.equal(await reloadedTrust.getByLabel('Name of Trust').inputValue(), 'Smith Trust');
      assert.equal(await reloadedTrust.getByPlaceholder('Beneficiary name').nth(0).inputValue(), 'Bea One');
      assert.equal(await reloadedTrust.getByPlaceholder('Beneficiary name').nth(1).inputValue(), 'Bob Two');
      assert.equal(await reloadedTrust.getByLabel('Category').inputValue(), 'Cash');
      assert.equal(await reloadedTrust.getByLabel('Value ($)').inputValue(), '5000');
      assets = await showPanel(page, 'Business Assets', 'business-assets');
      assert.deepEqual(await assets.getByRole('heading', { level: 2 }).allTextContents(), [
        'Acme Ltd (1 asset)',
        'Smith Trust (1 asset)',
      ]);
      const reloadedOffice = assets.getByRole('region', { name: 'Real Estate/Property' });
      assert.equal(await reloadedOffice.getByRole('combobox', { name: 'Business Name *' }).textContent(), 'Acme Ltd');
      assert.equal(await reloadedOffice.getByLabel('Description').inputValue(), 'Office');
      assert.equal(await reloadedOffice.getByLabel('Your Ownership %').inputValue(), '50');
      await reloadedOffice.getByText('$1,000,000.00').waitFor();
      liabilities = await showPanel(page, 'Business Liabilities', 'business-liabilities');
      const loan = liabilities.getByRole('region', { name: 'Business Loan' });
      assert.equal(await loan.getByLabel('Creditor/Lender').inputValue(), 'ANZ');
      assert.equal(await loan.getByLabel('Total Liability Amount *').inputValue(), '500000');

      // A second reload, and a save of an edit elsewhere, keeps every business key as it was.
      await reopen(page);
      const personal = await showPanel(page, 'Personal Info', 'personal-info');
      await personal.getByLabel('Place of Birth').fill('Nelson');
      await waitForStored((profile) => profile['personal.placeOfBirth'] === 'Nelson', 'held the edit');
      assert.deepEqual(businessKeys(await storedProfile()), saved);
    });
  });

  it('keeps an asset added with the keyboard before any business is named', async () => {
    await journey({}, async (page) => {
      await openEditor(page);
      const business = await showPanel(page, 'Business', 'business');
      await answer(business, 'Do you have any business?');
      await waitForStored((profile) => profile['business.hasBusiness'] === 'yes', 'held the answer');

      await reopen(page);
      let assets = await showPanel(page, 'Business Assets', 'business-assets');
      await assets.getByText('No business assets added yet').waitFor();
      await assets.getByRole('button', { name: 'Add Asset' }).focus();
      await page.keyboard.press('Enter');
      const card = assets.getByRole('region', { name: 'Untitled' });
      await card.getByText('⚠️ No businesses found. Please add businesses in the Business tab first.').waitFor();
      // The new card has the focus: its type chosen by typing, its fields reached with Tab.
      await page.keyboard.type('v');
      const van = assets.getByRole('region', { name: 'Vehicles' });
      await van.waitFor();
      await page.keyboard.press('Tab');
      await page.keyboard.type('Delivery van');
      await page.keyboard.press('Tab');
      await page.keyboard.type('30000');
      await waitForStored((profile) => profile['businessAssets.0.totalValue'] === '30000', 'held the asset');
      const stored = await storedProfile();
      assert.equal(stored['businessAssets.0.assetType'], 'Vehicles');
      assert.equal('businessAssets.0.businessName' in stored, false);

      await reopen(page);
      assets = await showPanel(page, 'Business Assets', 'business-assets');
      const back = assets.getByRole('region', { name: 'Vehicles' });
      assert.equal(await back.getByLabel('Description').inputValue(), 'Delivery van');
      assert.equal(await back.getByLabel('Total Asset Value *').inputValue(), '30000');
      assert.equal(await back.getByLabel('Your Ownership %').inputValue(), '100');
      await assets.getByText('Unassigned (1 asset)').waitFor();
    });
  });

  it('reads automatic keys into their fields where their page can be recomputed, and keeps them untouched where it cannot', async () => {
    await journey({}, async (page) => {
      await openEditor(page);
      const legacy = await savedEarlier(page);
      await storeText(JSON.stringify(legacy));
      await reopen(page);
      let business = await showPanel(page, 'Business', 'business');
      let trust = business.getByRole('region', { name: 'Business Trust 1' });
      assert.equal(await trust.getByPlaceholder('Beneficiary name').inputValue(), 'Ben Smith');
      assert.equal(await trust.getByLabel('Advisor 1 Type').inputValue(), 'Accountant');
      assert.equal(await trust.getByLabel('Category').first().inputValue(), 'Real Estate');
      assert.equal(await trust.getByLabel('Value ($)').last().inputValue(), '250000');
      await trust.getByLabel('Purpose').fill('Investment');
      await waitForStored((profile) => profile['business.trusts.0.purpose'] === 'Investment', 'held the edit');
      const moved = await storedProfile();
      assert.deepEqual(autoKeys(moved), {});
      assert.equal(moved['business.trusts.0.beneficiaries.0.email'], 'ben@example.test');
      assert.equal(moved['business.trusts.0.advisors.0.contactInfo'], 'alice@example.test');
      assert.equal(moved['business.trusts.0.assetsSummary.0.value'], '900000');
      assert.equal(moved['business.trusts.0.liabilitiesSummary.0.name'], 'ANZ loan');

      // One key too many: the page that gave them is not this one.
      const unreadable = { ...legacy, __auto__85: 'stray' };
      await storeText(JSON.stringify(unreadable));
      await reopen(page);
      business = await showPanel(page, 'Business', 'business');
      trust = business.getByRole('region', { name: 'Business Trust 1' });
      assert.equal(await trust.getByPlaceholder('Beneficiary name').count(), 0);
      await trust.getByLabel('Purpose').fill('Retirement');
      await waitForStored((profile) => profile['business.trusts.0.purpose'] === 'Retirement', 'held the edit');
      const kept = await storedProfile();
      assert.deepEqual(autoKeys(kept), autoKeys(unreadable));
      assert.equal('business.trusts.0.beneficiaries.0.name' in kept, false);
    });
  });
});
