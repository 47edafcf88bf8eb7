// The profile editor's panels against the real native commands and the real
// encrypted database: a field of every panel, counted lists, groups hidden
// by their answer, lists beyond five items, the date control, the statement
// entries of the assets and loans, and the print page.
import { before, beforeEach, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { journey, openEditor, pick, showPanel, storedProfile, waitForStored } from '../support/editor.mjs';
import { BRIDGE_URL, bridge, resetAll, useBrowser } from '../support/harness.mjs';
import { checkScreen } from '../support/a11y.mjs';
import { installReactProbe, waitForStatementEntries } from '../support/reactState.mjs';

useBrowser();

const yes = (panel, question) => panel.getByRole('group', { name: question }).getByRole('radio', { name: 'Yes' }).check();

/**
 * One field of every panel: sidebar label, view, how to fill it, how to find
 * it again, its key and its value.
 */
const ONE_FIELD_EACH = [
  ['Personal Info', 'personal-info', null, (panel) => panel.getByLabel('Place of Birth'), 'personal.placeOfBirth', 'Dunedin'],
  [
    'Family Members',
    'family-members',
    (panel) => yes(panel, 'Do you have a spouse/partner?'),
    (panel) => panel.getByLabel('Full Name'),
    'family.spouse.fullName',
    'Kim Partner',
  ],
  [
    'Insurance',
    'insurance',
    (panel) => yes(panel, 'Do you have Home Insurance?'),
    (panel) => panel.getByLabel('Insurance Provider'),
    'insurance.home.provider',
    'AMI',
  ],
  [
    'Advisors',
    'advisors',
    null,
    (panel) => panel.getByRole('region', { name: 'Advisor 1' }).getByLabel('Name', { exact: true }),
    'advisors.0.name',
    'Ann Counsel',
  ],
  [
    'Assets',
    'assets',
    (panel) => panel.getByLabel('How many vehicles/motor assets do you have?').selectOption('1'),
    (panel) => panel.getByRole('region', { name: 'Vehicle 1' }).getByLabel('Make & Model'),
    'assets.vehicles.0.makeModel',
    'Toyota Corolla',
  ],
  [
    'Loans & Liabilities',
    'loans',
    (panel) => panel.getByLabel('How many mortgages do you have?').selectOption('1'),
    (panel) => panel.getByRole('region', { name: 'Mortgage 1' }).getByLabel('Lender Name'),
    'loans.mortgages.0.lenderName',
    'ASB',
  ],
  [
    'Estate Planning',
    'estate-planning',
    (panel) => yes(panel, 'Do you have a Will?'),
    (panel) => panel.getByLabel('Location of Will'),
    'estatePlanning.willLocation',
    'Lawyer office',
  ],
  ['Digital Accounts', 'digital-accounts', null, (panel) => panel.getByLabel('General Instructions'), 'digital.digitalLegacyPlan', 'Close all'],
  ['Healthcare', 'healthcare', null, (panel) => panel.getByLabel('Insurance Payer'), 'healthcare.insurancePayer', 'Southern Cross'],
  ['Final Wishes', 'final-wishes', null, (panel) => panel.getByLabel('Funeral Home Preference'), 'finalWishes.funeralHomePreference', 'Lychgate'],
];

/** The print page's sections with their key prefixes. */
const PRINT_PREFIXES = {
  'personal-info': ['personal.', 'contact.'],
  'family-members': ['family.'],
  assets: ['assets.'],
  loans: ['loans.'],
  insurance: ['insurance.'],
  advisors: ['advisors.'],
  'estate-planning': ['estatePlanning.'],
  'digital-accounts': ['digital.'],
  healthcare: ['healthcare.'],
  'final-wishes': ['finalWishes.'],
};

/** The values a section prints: its keys with a value, counts left out, sorted by key as text. */
function printedValues(profile, prefixes) {
  return Object.entries(profile)
    .filter(
      ([key, value]) =>
        prefixes.some((prefix) => key.startsWith(prefix)) &&
        !key.endsWith('.count') &&
        !key.endsWith('Count') &&
        value !== '' &&
        value !== null,
    )
    .sort(([a], [b]) => a.localeCompare(b))
    .map(([, value]) => String(value));
}

describe('profile catalogue', () => {
  before(() => bridge('/invoke/initialize_app'));
  beforeEach(resetAll);

  it('stores one field of every panel, shows every value again after a reload and prints them all', async () => {
    await journey({}, async (page) => {
      await openEditor(page);
      for (const [label, view, prepare, field, key, value] of ONE_FIELD_EACH) {
        const panel = await showPanel(page, label, view);
        await prepare?.(panel);
        await field(panel).fill(value);
        await waitForStored((profile) => profile[key] === value, `held ${key}`);
      }

      await page.reload();
      await openEditor(page);
      for (const [label, view, , field, key, value] of ONE_FIELD_EACH) {
        const panel = await showPanel(page, label, view);
        assert.equal(await field(panel).inputValue(), value, key);
      }

      const stored = await storedProfile();
      for (const [, , , , key, value] of ONE_FIELD_EACH) assert.equal(stored[key], value, key);
      const ids = Object.keys(PRINT_PREFIXES);
      await page.goto(`${BRIDGE_URL}/print?sections=${encodeURIComponent(ids.join(','))}`);
      await page.locator('.section .row').first().waitFor();
      for (const id of ids) {
        const printed = await page.locator(`.section[data-section="${id}"] .row .value`).allTextContents();
        const expected = printedValues(stored, PRINT_PREFIXES[id]);
        assert.ok(expected.length > 0, id);
        assert.deepEqual(printed, expected, id);
      }
    });
  });

  it('grows a counted list to 3 and shrinks it to 1, and the dropped items leave the stored profile', async () => {
    await journey({}, async (page) => {
      await openEditor(page);
      const panel = await showPanel(page, 'Healthcare', 'healthcare');
      const count = panel.getByLabel('How many medications do you take regularly?');
      await count.selectOption('3');
      for (const n of [1, 2, 3]) {
        await panel.getByRole('region', { name: `Medication ${n}` }).getByLabel('Medication Name').fill(`Pill ${n}`);
      }
      await waitForStored((profile) => profile['healthcare.medications.2.medicationName'] === 'Pill 3', 'held three medications');
      await checkScreen(page);

      await count.selectOption('1');
      await waitForStored((profile) => profile['healthcare.medications.count'] === '1', 'took the count of 1');
      const stored = await storedProfile();
      assert.equal(stored['healthcare.medications.0.medicationName'], 'Pill 1');
      assert.deepEqual(
        Object.keys(stored).filter((key) => /^healthcare\.medications\.[12]\./.test(key)),
        [],
      );
      assert.equal(await panel.getByRole('region', { name: /^Medication \d$/ }).count(), 1);
    });
  });

  it('drops the keys of a group that its answer hides at the next save', async () => {
    await journey({}, async (page) => {
      await openEditor(page);
      const panel = await showPanel(page, 'Digital Accounts', 'digital-accounts');
      await yes(panel, 'Do you use a password manager?');
      await panel.getByLabel('Account Email').fill('vault@example.test');
      await waitForStored((profile) => profile['digital.passwordManagerAccountEmail'] === 'vault@example.test', 'held the e-mail');

      await panel.getByRole('group', { name: 'Do you use a password manager?' }).getByRole('radio', { name: 'No' }).check();
      await waitForStored((profile) => profile['digital.usesPasswordManager'] === 'no', 'took the answer "no"');
      const stored = await storedProfile();
      assert.deepEqual(
        Object.keys(stored).filter((key) => key.startsWith('digital.passwordManager')),
        [],
      );
    });
  });

  it('keeps a sixth item added with "Add Another" across a reload', async () => {
    await journey({}, async (page) => {
      await openEditor(page);
      let panel = await showPanel(page, 'Loans & Liabilities', 'loans');
      await panel.getByLabel('How many credit cards do you have?').selectOption('5');
      await panel.getByRole('button', { name: 'Add Another Credit Card' }).click();
      await panel.getByRole('region', { name: 'Credit Card 6' }).getByLabel('Card Issuer').fill('Kiwibank');
      await waitForStored((profile) => profile['loans.creditCards.5.cardIssuer'] === 'Kiwibank', 'held the sixth card');
      assert.equal((await storedProfile())['loans.creditCards.count'], '6');

      await page.reload();
      await openEditor(page);
      panel = await showPanel(page, 'Loans & Liabilities', 'loans');
      assert.equal(await panel.getByLabel('How many credit cards do you have?').inputValue(), '6');
      assert.equal(await panel.getByRole('region', { name: /^Credit Card \d$/ }).count(), 6);
      assert.equal(await panel.getByRole('region', { name: 'Credit Card 6' }).getByLabel('Card Issuer').inputValue(), 'Kiwibank');
    });
  });

  it('lets a medication end two years ahead, chosen with the keyboard, and never stores 31 February', async () => {
    await journey({}, async (page) => {
      await openEditor(page);
      const panel = await showPanel(page, 'Healthcare', 'healthcare');
      await panel.getByLabel('How many medications do you take regularly?').selectOption('1');
      const medication = panel.getByRole('region', { name: 'Medication 1' });
      const endDate = medication.getByRole('group', { name: 'End Date' });
      const year = new Date().getFullYear() + 2;
      const lastDay = (year % 4 === 0 && year % 100 !== 0) || year % 400 === 0 ? '29' : '28';

      // The year by keyboard: focus the list and type the year, as in a native select.
      const years = endDate.getByRole('combobox', { name: 'Select year' });
      await years.focus();
      await page.keyboard.type(String(year));
      assert.equal(await years.textContent(), String(year));

      await pick(endDate, 'Select day', '31');
      await pick(endDate, 'Select month', 'February');
      const day = endDate.getByRole('combobox', { name: 'Select day' });
      assert.equal(await day.textContent(), lastDay);
      await day.click();
      const days = endDate.getByRole('listbox', { name: 'Select day' });
      assert.equal(await days.getByRole('option', { name: '31', exact: true }).count(), 0);
      assert.equal(await days.getByRole('option').last().textContent(), lastDay);
      await page.keyboard.press('Escape');
      await waitForStored(
        (profile) => profile['healthcare.medications.0.endDate'] === `${lastDay}/02/${year}`,
        `held the end date ${lastDay}/02/${year}`,
      );

      // A start date still ends at this year.
      const startYears = medication.getByRole('group', { name: 'Start Date' }).getByRole('combobox', { name: 'Select year' });
      await startYears.click();
      const first = medication.getByRole('group', { name: 'Start Date' }).getByRole('option').first();
      assert.equal(await first.textContent(), String(new Date().getFullYear()));
      await page.keyboard.press('Escape');
    });
  });

  it('publishes the statement entries of the assets and loans: "$5,000" gives 5000, "n/a" nothing', async () => {
    await journey({ beforeSignIn: installReactProbe }, async (page) => {
      await openEditor(page);
      const assets = await showPanel(page, 'Assets', 'assets');
      await assets.getByLabel('How many bank accounts do you have?').selectOption('1');
      const bank = assets.getByRole('region', { name: 'Bank 1' });
      await bank.getByLabel('Bank Name').fill('ANZ');
      await bank.getByRole('button', { name: '+ Add Account' }).click();
      await bank.getByRole('region', { name: 'Account 1' }).getByLabel('Balance').fill('$5,000');
      await assets.getByLabel('How many vehicles/motor assets do you have?').selectOption('1');
      await assets.getByRole('region', { name: 'Vehicle 1' }).getByLabel('Estimated Value').fill('n/a');

      const loans = await showPanel(page, 'Loans & Liabilities', 'loans');
      await loans.getByLabel('How many credit cards do you have?').selectOption('1');
      const card = loans.getByRole('region', { name: 'Credit Card 1' });
      await card.getByLabel('Last 4 Digits').fill('1234');
      await card.getByLabel('Current Balance').fill('$2,500');

      const expected = {
        assets: [{ id: 'bank-0-account-0', category: 'Bank Accounts', name: 'ANZ', value: 5000, source: 'information-profile:assets' }],
        liabilities: [
          {
            id: 'credit-card-0',
            category: 'Credit Card',
            name: 'Credit Card 1',
            description: 'Ending 1234',
            value: 2500,
            source: 'information-profile:liabilities',
          },
        ],
      };
      assert.deepEqual(await waitForStatementEntries(page, expected), expected);
    });
  });
});
