// The dashboard and the checklist against the real native core and the
// devcloud: figures from the stored profile on the first opening, the
// documents about to expire, the checklist's encrypted cloud copy after
// quick changes, and "Start" into the editor.
import { before, beforeEach, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { createDecipheriv } from 'node:crypto';
import {
  bridge,
  clearDocuments,
  closePage,
  cloudRequests,
  cloudState,
  credentialMap,
  dayFromToday,
  eventually,
  invoke,
  resetAll,
  showView,
  useBrowser,
} from '../support/harness.mjs';
import { checkScreen } from '../support/a11y.mjs';
import { signedInAccount, storeText } from '../support/editor.mjs';

useBrowser();

/** Stores a document with an expiry date, as the documents view keeps it. */
async function storeExpiring(name, expiryDate) {
  const fileBytes = [...Buffer.from(`%PDF ${name}`)];
  const saved = await invoke('save_upload', { args: { fileBytes, fileName: name, kind: 'document', mime: 'application/pdf', folderId: null } });
  const [file] = (await invoke('list_files_cmd')).filter((candidate) => candidate.original_name === name);
  assert.ok(file, `stored ${name}: ${JSON.stringify(saved)}`);
  await invoke('update_file_metadata_cmd', { fileId: file.id, metadata: JSON.stringify({ expiryDate, importantDates: [] }) });
}

/** A signed-in page on the dashboard (the tour counts as done); `cloudMode` chooses cloud storage, `clock` a fake clock. */
const signedInPage = ({ cloudMode = false, clock = false } = {}) =>
  signedInAccount({ prefix: 'dash', cloudMode, beforeSignIn: clock ? (page) => page.clock.install() : undefined });

const completion = (page, card) => page.getByRole('group', { name: card }).getByTestId('completion-percent');
// Through the sidebar, which widens under the pointer and pushes the view
// aside: the view's boxes are ticked once it has narrowed again.
const openChecklist = (page) => showView(page, 'Checklist');
const taskBox = (page, title) => page.getByRole('checkbox', { name: `Completed: ${title}` });

/** The checklist as the cloud copy holds it, opened with the key the credential map keeps. */
function openChecklistCopy(section, keyB64) {
  const sealed = Buffer.from(section.encryptedData, 'base64');
  const decipher = createDecipheriv('aes-256-gcm', Buffer.from(keyB64, 'base64'), Buffer.from(section.nonce, 'base64'));
  decipher.setAuthTag(sealed.subarray(sealed.length - 16));
  const plain = Buffer.concat([decipher.update(sealed.subarray(0, sealed.length - 16)), decipher.final()]);
  return JSON.parse(plain.toString('utf8'));
}

describe('dashboard', () => {
  before(async () => {
    // Makes the data folders (and fails while no identity key exists yet); the load makes the tables.
    await bridge('/invoke/initialize_app');
    await invoke('load_profile_data');
  });
  beforeEach(async () => {
    await resetAll();
    await clearDocuments();
  });

  it('shows the stored profile\'s completion and net worth on its first opening, before the editor was ever opened', async () => {
    await storeText(
      JSON.stringify({
        'personal.fullName': 'Ana Tester',
        'contact.email': 'ana@example.test',
        'assets.vehicles.count': '1',
        'assets.vehicles.0.makeModel': 'Toyota Corolla',
        'assets.vehicles.0.estimatedValue': '$25,000',
        'loans.creditCards.count': '1',
        'loans.creditCards.0.cardIssuer': 'ANZ',
        'loans.creditCards.0.currentBalance': '5000',
        _lastModified: Date.now(),
      }),
    );
    const { page } = await signedInPage();
    // personal 25 % × 8, assets 60 % × 5, loans 100 % × 3: 800 / 37; no checklist yet
    await completion(page, 'Information Profile').getByText('22%').waitFor();
    await completion(page, 'Overall Completion').getByText('22%').waitFor();
    await completion(page, 'Checklist').getByText('0%').waitFor();
    const money = page.getByRole('region', { name: 'Assets & Liabilities' });
    await money.getByRole('group', { name: 'Net Worth' }).getByText('$20,000').waitFor();
    await money.getByRole('group', { name: 'Assets' }).getByText('$25,000').waitFor();
    assert.equal(await money.getByTestId('equity-ratio').textContent(), '80.0%');
    await checkScreen(page);
    assert.equal(await page.getByRole('navigation', { name: 'Profile sections' }).count(), 0, 'the editor was never opened');

    // The checklist's figures reach the dashboard when it opens again.
    await openChecklist(page);
    await taskBox(page, 'Document Will & Testament').check();
    await page.getByRole('navigation', { name: 'Sidebar' }).getByRole('button', { name: 'Dashboard' }).click();
    await page.getByText('1 of 14 tasks').waitFor();
    // (22 × 37 + 7 × 14) / 51
    await completion(page, 'Overall Completion').getByText('18%').waitFor();
    await closePage(page);
  });

  it('lists a document expiring in 3 days and not one expiring in 31', async () => {
    await storeExpiring('passport.pdf', dayFromToday(3));
    await storeExpiring('licence.pdf', dayFromToday(31));
    const { page } = await signedInPage();
    const expiring = page.getByRole('region', { name: 'Documents Expiring Soon' });
    await expiring.getByRole('button', { name: /passport\.pdf/ }).waitFor();
    assert.deepEqual(await expiring.getByRole('button').allTextContents(), ['passport.pdf3d']);
    await checkScreen(page);
    await page.getByRole('region', { name: 'Storage & Backup' }).getByText('2 documents').waitFor();
    await expiring.getByRole('button', { name: /passport\.pdf/ }).click();
    await page.locator('main[data-view="documents"]').waitFor();
    await closePage(page);
  });
});

describe('checklist', () => {
  beforeEach(async () => {
    await resetAll();
  });

  it('uploads two changes made within 3 s in cloud mode once, with the list after the second', async () => {
    const { page, email } = await signedInPage({ cloudMode: true, clock: true });
    await openChecklist(page);
    await page.getByText('0 of 14 completed (0%)').waitFor();
    const uploads = async () => (await cloudRequests()).filter((r) => r.method === 'POST' && r.path === '/api/v1/sections/upload');
    const before = (await uploads()).length;

    // The page's timers stand still between the two changes: they come 2 s apart however busy the machine is.
    await page.clock.pauseAt(Date.now() + 60_000);
    await taskBox(page, 'Document Will & Testament').check();
    await page.clock.runFor(2_000);
    await taskBox(page, 'Document Power of Attorney').check();
    await page.clock.runFor(2_999);
    assert.equal((await uploads()).length, before, 'nothing goes up before 3 s have passed since the last change');
    await page.clock.runFor(1);
    await page.clock.resume();

    const section = await eventually(
      async () => (await cloudState(email)).sections.find((candidate) => candidate.sectionName === 'checklist'),
      'the checklist reached the cloud',
    );
    await page.getByTestId('sync-status').getByLabel('Cloud').waitFor();
    assert.equal((await uploads()).length, before + 1, 'one upload');
    const key = (await credentialMap()).ql_dek_checklist;
    assert.ok(key, 'the key is kept in the credential map');
    const list = openChecklistCopy(section, key);
    assert.equal(list.length, 14);
    assert.deepEqual(
      list.filter((task) => task.completed).map((task) => task.id),
      ['will', 'poa'],
    );
    await closePage(page);
  });

  it('"Start" opens the editor at the part of the profile the task names', async () => {
    const { page } = await signedInPage();
    await openChecklist(page);
    await page.getByRole('button', { name: 'Start: Document Debts and Liabilities' }).click();
    await page.getByText('Loading your profile').waitFor({ state: 'detached' });
    await page.locator('section[data-panel="loans"]').waitFor({ state: 'visible' });
    assert.equal(await page.locator('section[data-panel="personal-info"]').isVisible(), false);
    await closePage(page);
  });
});
