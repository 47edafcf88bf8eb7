// The statement of assets and liabilities and the activity history against
// the real native core and the devcloud: the stored profile's figures on the
// first open, manual items and detail fields across a reload, and the
// account's sign-in in the history.
import { beforeEach, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { journey, storeText } from '../support/editor.mjs';
import { bridge, resetAll, useBrowser } from '../support/harness.mjs';
import { checkDialog, checkScreen } from '../support/a11y.mjs';

useBrowser();

const PROFILE = {
  'assets.vehicles.count': '1',
  'assets.vehicles.0.makeModel': 'Toyota Hilux',
  'assets.vehicles.0.estimatedValue': '$300,000',
  'loans.creditCards.count': '1',
  'loans.creditCards.0.cardIssuer': 'ANZ Visa',
  'loans.creditCards.0.lastFourDigits': '1234',
  'loans.creditCards.0.currentBalance': '450,000',
};

async function openStatement(page) {
  await page.getByRole('button', { name: 'Assets & Liabilities', exact: true }).click();
  await page.getByRole('heading', { name: 'Statement of Assets & Liabilities' }).waitFor();
  await page.getByRole('group', { name: 'Net Worth' }).waitFor();
  await checkScreen(page, { once: true });
}

/** Stores a profile as an earlier session saved it (the data folders exist once initialize_app ran). */
async function seedProfile() {
  await bridge('/invoke/initialize_app');
  await storeText(JSON.stringify(PROFILE));
}

const netWorth = (page) => page.getByRole('group', { name: 'Net Worth' });

describe('statement of assets and liabilities', () => {
  beforeEach(resetAll);

  it('shows the stored profile net worth on the first open, before the editor was ever opened', async () => {
    await seedProfile();
    await journey({}, async (page) => {
      await openStatement(page);
      await netWorth(page).getByText('-$150,000', { exact: true }).waitFor();
      assert.equal(await page.getByTestId('equity-ratio').textContent(), '-50.0%');
      await page.getByRole('region', { name: 'Liabilities' }).getByText('ANZ Visa').waitFor();
      assert.equal(await page.getByRole('navigation', { name: 'Profile sections' }).count(), 0, 'the editor was never opened');
    });
  });

  it('keeps a manual item and a detail field across a reload', async () => {
    await seedProfile();
    await journey({}, async (page) => {
      await openStatement(page);
      await netWorth(page).getByText('-$150,000', { exact: true }).waitFor();

      // The add card, from the keyboard.
      await page.getByRole('region', { name: 'Assets' }).getByRole('button', { name: 'Add Asset' }).focus();
      await page.keyboard.press('Enter');
      const dialog = await checkDialog(page, 'Add Asset');
      await dialog.getByLabel('Category').selectOption('Personal Property');
      await dialog.getByLabel('Name').fill('Painting');
      await dialog.getByLabel('Value ($)').fill('1500');
      await dialog.getByLabel('Value ($)').press('Enter');
      await dialog.waitFor({ state: 'detached' });
      await netWorth(page).getByText('-$148,500', { exact: true }).waitFor();

      await page.getByRole('region', { name: 'Liabilities' }).getByRole('button', { name: /ANZ Visa/ }).click();
      await page.getByRole('heading', { name: 'ANZ Visa' }).waitFor();
      await checkScreen(page);
      await page.getByLabel('Lender/Creditor').fill('ANZ Bank');
      await page.getByRole('button', { name: 'Save Changes' }).click();
      await page.getByText('Changes saved').waitFor();

      await page.reload();
      await openStatement(page);
      await netWorth(page).getByText('-$148,500', { exact: true }).waitFor();
      await page.getByRole('region', { name: 'Assets' }).getByText('Painting').waitFor();
      await page.getByRole('region', { name: 'Liabilities' }).getByRole('button', { name: /ANZ Visa/ }).click();
      assert.equal(await page.getByLabel('Lender/Creditor').inputValue(), 'ANZ Bank');
    });
  });
});

describe('activity history', () => {
  beforeEach(resetAll);

  it('lists the sign-in the service recorded', async () => {
    await journey({}, async (page) => {
      await page.getByRole('button', { name: 'Activity History', exact: true }).click();
      await page.getByRole('heading', { name: 'Activity History' }).waitFor();
      const list = page.getByRole('list', { name: 'Activities' });
      await list.getByText('Signed in', { exact: true }).waitFor();
      await list.getByText('just now').first().waitFor();
      await checkScreen(page);
    });
  });
});
