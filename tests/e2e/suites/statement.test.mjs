// The statement of assets and liabilities and the activity history against
// the real native core and the devcloud: the stored profile's figures on the
// first open, manual items and detail fields across a reload (kept encrypted
// in the database, never in local storage), records an earlier version left
// in local storage moved over, and the account's sign-in in the history.
import assert from 'node:assert/strict';
import path from 'node:path';
import { readdir, readFile } from 'node:fs/promises';
import { beforeEach, describe, it } from 'node:test';
import { checkDialog, checkScreen } from '../support/a11y.mjs';
import { journey, storedText, storeText } from '../support/editor.mjs';
import { bridge, resetAll, showView, useBrowser } from '../support/harness.mjs';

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
  await showView(page, 'Assets & Liabilities');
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

const RECORDS = ['statement-manual-items', 'statement-item-details'];
const RECORD_NAMES = RECORDS.flatMap((name) => [name, `${name}-unreadable`]);

/** The text the native side keeps under a record's name, or null. */
async function keptRecord(name) {
  const answer = await bridge('/invoke/load_local_record_cmd', { body: { name } });
  assert.ok('ok' in answer, JSON.stringify(answer));
  return answer.ok;
}

async function clearRecords() {
  for (const name of RECORD_NAMES) await bridge('/invoke/save_local_record_cmd', { body: { name, value: null } });
}

/** Every byte of the database folder (the file and anything beside it), to search for text in the clear. */
async function databaseBytes() {
  const folder = path.join((await bridge('/invoke/get_data_dir_cmd')).ok, 'database');
  const parts = await Promise.all((await readdir(folder)).map((name) => readFile(path.join(folder, name))));
  return Buffer.concat(parts);
}

/** Opens the credit card's detail screen: its lender, once the kept fields have been read. */
async function cardLender(page) {
  await page.getByRole('region', { name: 'Liabilities' }).getByRole('button', { name: /ANZ Visa/ }).click();
  const lender = page.getByLabel('Lender/Creditor');
  await lender.and(page.locator(':enabled')).waitFor();
  return lender.inputValue();
}

/** The keys of the page's local storage that hold statement records. */
const statementKeys = (page) => page.evaluate(() => Object.keys(localStorage).filter((key) => key.startsWith('statement-')));

/** The texts are kept encrypted: in the records, but nowhere in the database file, the profile or local storage. */
async function assertKeptEncrypted(page, texts) {
  const kept = (await Promise.all(RECORDS.map(keptRecord))).join('\n');
  const raw = await databaseBytes();
  const profile = await storedText();
  for (const text of texts) {
    assert.ok(kept.includes(text), `${text} is not in the kept records: ${kept}`);
    assert.equal(raw.indexOf(Buffer.from(text, 'utf8')), -1, `${text} is in the database file in the clear`);
    assert.ok(!profile.includes(text), `${text} is in the stored profile`);
  }
  assert.deepEqual(await statementKeys(page), [], 'statement records are left in local storage');
}

describe('statement of assets and liabilities', () => {
  beforeEach(async () => {
    await resetAll();
    await clearRecords();
  });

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
      assert.equal(await cardLender(page), 'ANZ Bank');

      // The statement notes are encrypted in the store and absent from local storage.
      await assertKeptEncrypted(page, ['Painting', 'ANZ Bank']);
    });
  });

  it('moves the records an earlier version left in local storage into the database, once', async () => {
    await seedProfile();
    const detailsKey = JSON.stringify(['information-profile:liabilities', 'credit-card-0', 'ANZ Visa']);
    await journey({}, async (page) => {
      await page.evaluate(
        ([details]) => {
          localStorage.setItem(
            'statement-manual-items',
            JSON.stringify({ assets: [{ id: 'manual:asset-1', category: 'Other', name: 'Grand Piano', value: 4000 }], liabilities: [] }),
          );
          localStorage.setItem('statement-item-details', JSON.stringify({ [details]: { lender: 'Westpac Cards' } }));
          localStorage.setItem('statement-item-details-unreadable', '{"broken": Kauri Notes');
        },
        [detailsKey],
      );
      await page.reload();
      await openStatement(page);
      await netWorth(page).getByText('-$146,000', { exact: true }).waitFor();
      await page.getByRole('region', { name: 'Assets' }).getByText('Grand Piano').waitFor();
      assert.equal(await cardLender(page), 'Westpac Cards');

      await assertKeptEncrypted(page, ['Grand Piano', 'Westpac Cards']);
      assert.equal(await keptRecord('statement-item-details-unreadable'), '{"broken": Kauri Notes');
      assert.equal((await databaseBytes()).indexOf(Buffer.from('Kauri Notes')), -1);

      // After a reload nothing is left to move, and the items are still there.
      await page.reload();
      await openStatement(page);
      await netWorth(page).getByText('-$146,000', { exact: true }).waitFor();
      assert.deepEqual(await statementKeys(page), []);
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
