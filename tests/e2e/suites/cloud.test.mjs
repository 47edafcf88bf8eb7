// The cloud copy of the profile in cloud mode, against the devcloud and the
// real native cryptography: the envelope after a burst of edits, the retry
// that waits for the network, the download into an empty profile, and the
// two choices of the conflict dialog with the requests each makes.
import { before, beforeEach, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import {
  bridge,
  cloud,
  cloudRequests,
  cloudState,
  eventually,
  newPage,
  onPage,
  registerInstallation,
  resetAll,
  showingView,
  signInWithPassword,
  uniqueEmail,
  useBrowser,
} from '../support/harness.mjs';
import { openEditor, showPanel, STORAGE_MODE_KEY, storedProfile, storedText, storeText, TOUR_KEY, waitForStored } from '../support/editor.mjs';
import { checkDialog } from '../support/a11y.mjs';

useBrowser();

const HOUR = 60 * 60 * 1000;

const storeProfile = (profile) => storeText(JSON.stringify(profile));

/** A field of the personal panel (other panels have fields of the same name). */
const personal = (page, label) => page.locator('section[data-panel="personal-info"]').getByLabel(label, { exact: true });

/** The requests for sections and cloud copies that the devcloud received since `since`. */
async function cloudCalls(since) {
  return (await cloudRequests())
    .filter((request) => request.at >= since && /^\/api\/v1\/(sections|cloud-sync)\//.test(request.path))
    .map((request) => `${request.method} ${request.path.replace(/\/s\d+$/, '/ID')}`);
}

const envelopeUploads = async (since) =>
  (await cloudRequests()).filter((request) => request.at >= since && request.path === '/api/v1/cloud-sync/upload');

/**
 * A signed-in owner whose account publishes this installation's identity
 * key, in cloud mode (chosen earlier, as the storage-mode dialog stores it).
 */
async function ownerJourney(body) {
  const email = uniqueEmail('owner');
  await registerInstallation(bridge, email);
  const page = await newPage();
  await page.addInitScript(
    ([tourKey, modeKey]) => {
      localStorage.setItem(tourKey, 'true');
      localStorage.setItem(modeKey, 'cloud');
    },
    [TOUR_KEY, STORAGE_MODE_KEY],
  );
  await onPage(page, async () => {
    await signInWithPassword(page, email);
    await body(page, email);
  });
}

async function openView(page, label) {
  await page.getByRole('button', { name: label, exact: true }).click();
  await showingView(page);
}

/** Makes the cloud sections from the stored profile, through the sharing view's button. */
async function syncToSections(page) {
  await openView(page, 'Sharing & Access');
  await page.getByRole('button', { name: 'Sync Profile to Sections' }).click();
  await page.getByText('✅ Profile synced successfully! Your information is now available to share.').waitFor();
  // The view fetches both of its lists again after the sync; they must be in
  // before a journey counts the requests of its next step.
  await waitForRefetch(['GET /api/v1/sections/mine', 'GET /api/v1/sections/shared']);
}

/** Waits until each of these requests was made after the last section upload. */
async function waitForRefetch(expected) {
  const deadline = Date.now() + 30_000;
  for (;;) {
    const calls = await cloudCalls(0);
    const after = calls.slice(calls.lastIndexOf('POST /api/v1/sections/upload') + 1);
    if (expected.every((call) => after.includes(call))) return;
    if (Date.now() > deadline) assert.fail(`the sharing view did not fetch its lists again after the sync: ${after.join(', ')}`);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

/** The computer goes off or on line, as the web view reports it. */
async function setOnline(page, online) {
  await page.evaluate((value) => {
    Object.defineProperty(navigator, 'onLine', { configurable: true, get: () => value });
    window.dispatchEvent(new Event(value ? 'online' : 'offline'));
  }, online);
}

const CLOUD_VERSION = {
  'personal.fullName': 'Ana in the cloud',
  'personal.placeOfBirth': 'Napier',
  'assets.vehicles.count': '1',
  'assets.vehicles.0.makeModel': 'Toyota Corolla',
};

describe('cloud mode of the profile editor', () => {
  before(() => bridge('/invoke/initialize_app'));
  beforeEach(resetAll);

  it('uploads one envelope 5 s after the last of several saves, which this installation can open', async () => {
    await storeProfile({ 'personal.fullName': 'Ana Owner', _lastModified: Date.now() });
    await ownerJourney(async (page, email) => {
      await openEditor(page);
      const since = Date.now();
      await personal(page, 'Place of Birth').fill('Napier');
      await page.getByTestId('last-saved').getByText(/^Saved at /).waitFor();
      const lastEdit = Date.now();
      await personal(page, 'Place of Birth').fill('Napier, Hawke’s Bay');
      const [upload] = await eventually(async () => {
        const uploads = await envelopeUploads(since);
        return uploads.length > 0 ? uploads : null;
      }, 'an envelope arrived');
      assert.equal(upload.status, 200);
      // 500 ms to the save, then 5 s of quiet.
      assert.ok(upload.at - lastEdit >= 5_500, `the envelope came ${upload.at - lastEdit} ms after the last edit`);
      await page.getByTestId('sync-status').getByLabel('Cloud').waitFor();
      await openView(page, 'Dashboard');
      assert.equal((await envelopeUploads(since)).length, 1);

      const { envelope } = await cloudState(email);
      assert.equal(envelope.dataType, 'profile');
      assert.equal(envelope.version, 1);
      assert.match(envelope.deviceId, /^device_/);
      assert.equal(envelope.encryptedDek.length, 80);
      const opened = await bridge('/invoke/decrypt_cloud_sync_data', {
        body: { dataType: envelope.dataType, encryptedData: envelope.encryptedData, nonce: envelope.nonce, encryptedDek: envelope.encryptedDek, version: 1 },
      });
      assert.equal(opened.ok.success, true, JSON.stringify(opened));
      assert.equal(JSON.parse(opened.ok.profile_json)['personal.placeOfBirth'], 'Napier, Hawke’s Bay');
      assert.ok(Number(await page.evaluate(() => localStorage.getItem('qlr_last_sync_timestamp'))) >= upload.at - 1_000);
    });
  });

  it('sends an upload that failed while offline once the online event comes', async () => {
    await storeProfile({ 'personal.fullName': 'Ana Owner', _lastModified: Date.now() });
    await ownerJourney(async (page, email) => {
      await openEditor(page);
      const since = Date.now();
      await cloud('/__test/fail', { body: { path: 'cloud-sync/upload', method: 'POST', status: 503, body: { error: 'Service Unavailable' } } });
      await personal(page, 'Place of Birth').fill('Gisborne');
      await eventually(async () => (await envelopeUploads(since)).find((request) => request.status === 503), 'the first upload failed');
      // A trusted device with a kept sign-in stays on the home page offline.
      await page.evaluate(() => localStorage.setItem('trusted_device_token', 'trusted_1_test'));
      await setOnline(page, false);
      await page.getByText('Offline', { exact: true }).waitFor();
      // The retry falls due 2 s after the failure; offline it tries nothing.
      await page.waitForTimeout(4_000);
      assert.deepEqual((await envelopeUploads(since)).map((request) => request.status), [503]);

      await setOnline(page, true);
      await eventually(async () => (await envelopeUploads(since)).find((request) => request.status === 200), 'the upload went after the online event');
      assert.deepEqual((await envelopeUploads(since)).map((request) => request.status), [503, 200]);
      assert.ok((await cloudState(email)).envelope);
    });
  });

  it('fills an empty local profile from the cloud sections', async () => {
    await storeProfile({ ...CLOUD_VERSION, _lastModified: Date.now() });
    await ownerJourney(async (page) => {
      await syncToSections(page);
      await storeProfile({});
      await openEditor(page);
      assert.equal(await personal(page, 'Full Legal Name *').inputValue(), 'Ana in the cloud');
      assert.deepEqual(JSON.parse(await storedText()), CLOUD_VERSION);
      // Every panel starts from the filled profile, so the next save keeps all of it.
      const assets = await showPanel(page, 'Assets', 'assets');
      assert.equal(await assets.getByRole('region', { name: 'Vehicle 1' }).getByLabel('Make & Model').inputValue(), 'Toyota Corolla');
      await showPanel(page, 'Personal Info', 'personal-info');
      await personal(page, 'Place of Birth').fill('Hastings');
      await waitForStored((profile) => profile['personal.placeOfBirth'] === 'Hastings', 'took the edit');
      assert.equal((await storedProfile())['assets.vehicles.0.makeModel'], 'Toyota Corolla');
    });
  });
});

describe('the conflict check when the editor opens', () => {
  before(() => bridge('/invoke/initialize_app'));
  beforeEach(resetAll);

  const LOCAL_VERSION = { 'personal.fullName': 'Ana on this computer', 'healthcare.allergies': 'none' };

  /** Cloud sections made now from CLOUD_VERSION, and an older local profile: the cloud is two hours newer. */
  async function conflict(page) {
    await storeProfile({ ...CLOUD_VERSION, _lastModified: Date.now() });
    await syncToSections(page);
    const local = { ...LOCAL_VERSION, _lastModified: Date.now() - 2 * HOUR };
    await storeProfile(local);
    const since = Date.now();
    await openEditor(page);
    const dialog = await checkDialog(page, 'Sync Conflict');
    await dialog.getByText('Difference: 1 hour ago').or(dialog.getByText('Difference: 2 hours ago')).waitFor();
    assert.match(await dialog.getByRole('button', { name: /Cloud Version/ }).textContent(), /Newer/);
    await page.keyboard.press('Escape');
    assert.equal(await dialog.isVisible(), true);
    return { dialog, since, localText: JSON.stringify(local) };
  }

  it('"Cloud Version" downloads the sections, stores them and loads the page afresh', async () => {
    await ownerJourney(async (page) => {
      const { dialog, since } = await conflict(page);
      await Promise.all([page.waitForEvent('load'), dialog.getByRole('button', { name: /Cloud Version/ }).click()]);
      await page.getByTestId('header-user').waitFor();
      assert.deepEqual(JSON.parse(await storedText()), CLOUD_VERSION);
      assert.deepEqual(await cloudCalls(since), [
        'GET /api/v1/sections/mine',
        'GET /api/v1/sections/mine',
        'GET /api/v1/sections/ID',
        'GET /api/v1/sections/ID',
      ]);
    });
  });

  it('"Local Version" uploads this computer\'s sections under their keys and keeps the local profile', async () => {
    await ownerJourney(async (page, email) => {
      const { dialog, since, localText } = await conflict(page);
      const versions = new Map((await cloudState(email)).sections.map((section) => [section.sectionName, section.version]));
      await dialog.getByRole('button', { name: /Local Version/ }).click();
      await page.getByText('The local version is now in the cloud.').waitFor();
      assert.deepEqual(await cloudCalls(since), [
        'GET /api/v1/sections/mine',
        'GET /api/v1/sections/mine',
        'POST /api/v1/sections/upload',
        'POST /api/v1/sections/upload',
      ]);
      assert.equal(await storedText(), localText);
      const after = (await cloudState(email)).sections;
      assert.equal(after.find((section) => section.sectionName === 'personal_information').version, versions.get('personal_information') + 1);
      // The uploaded sections open with the keys this computer kept, and hold the local version.
      const healthcare = after.find((section) => section.sectionName === 'healthcare');
      const key = JSON.parse(await page.evaluate((id) => localStorage.getItem(`section_dek_${id}`), healthcare.id));
      const opened = await bridge('/invoke/decrypt_section_from_storage', {
        body: { encryptedData: healthcare.encryptedData, nonce: healthcare.nonce, encryptedDek: key.encryptedDek, dekNonce: key.dekNonce },
      });
      assert.deepEqual(JSON.parse(opened.ok.plaintext), { 'healthcare.allergies': 'none' });
    });
  });

  it('"Cloud Version" keeps the local profile when a cloud section cannot be read here, and names it', async () => {
    await ownerJourney(async (page, email) => {
      await storeProfile({ ...CLOUD_VERSION, _lastModified: Date.now() });
      await syncToSections(page);
      const assets = (await cloudState(email)).sections.find((section) => section.sectionName === 'assets');
      await page.evaluate((id) => localStorage.removeItem(`section_dek_${id}`), assets.id);
      const local = { ...LOCAL_VERSION, _lastModified: Date.now() - 2 * HOUR };
      await storeProfile(local);
      await openEditor(page);
      const dialog = await checkDialog(page, 'Sync Conflict');
      await dialog.getByRole('button', { name: /Cloud Version/ }).click();
      await page
        .getByText('Download failed: These cloud sections cannot be read on this computer: Assets. Keeping local version.')
        .waitFor();
      await page.getByText('Downloading from cloud').waitFor({ state: 'detached' });
      assert.equal(await storedText(), JSON.stringify(local));
      assert.equal(await personal(page, 'Full Legal Name *').inputValue(), 'Ana on this computer');
    });
  });
});
