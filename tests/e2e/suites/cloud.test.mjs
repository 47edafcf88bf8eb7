// The cloud copy of the profile in cloud mode, against the devcloud and the
// real native cryptography: the envelope after a burst of edits, the retry
// that waits for the network (also with the editor closed), uploads one at a
// time while the devcloud holds one, an upload the devcloud never answers
// given up and retried, the download into an empty profile, no
// conflict after this computer's own sync, and the two choices of the
// conflict dialog with the requests each makes.
import assert from 'node:assert/strict';
import { before, beforeEach, describe, it } from 'node:test';
import { checkDialog } from '../support/a11y.mjs';
import {
  leaveEditor,
  openEditor,
  showPanel,
  STORAGE_MODE_KEY,
  storedProfile,
  storedText,
  storeText,
  TOUR_KEY,
  waitForStored,
} from '../support/editor.mjs';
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
  showView,
  signInWithPassword,
  startBridge,
  uniqueEmail,
  useBrowser,
} from '../support/harness.mjs';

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

/** The profile the envelope in the devcloud holds, opened by this installation. */
async function envelopeProfile(email) {
  const { envelope } = await cloudState(email);
  if (!envelope) return null;
  const opened = await bridge('/invoke/decrypt_cloud_sync_data', {
    body: { dataType: envelope.dataType, encryptedData: envelope.encryptedData, nonce: envelope.nonce, encryptedDek: envelope.encryptedDek, version: 1 },
  });
  assert.equal(opened.ok.success, true, JSON.stringify(opened));
  return JSON.parse(opened.ok.profile_json);
}

/**
 * A signed-in owner whose account publishes this installation's identity
 * key, in cloud mode (chosen earlier, as the storage-mode dialog stores it);
 * with `clock`, the page's timers run on a clock the journey can move on.
 */
async function ownerJourney(body, { clock = false } = {}) {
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
  if (clock) await page.clock.install();
  await onPage(page, async () => {
    await signInWithPassword(page, email);
    await body(page, email);
  });
}

async function openView(page, label) {
  await showView(page, label);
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
      assert.equal((await envelopeProfile(email))['personal.placeOfBirth'], 'Napier, Hawke’s Bay');
      assert.ok(Number(await page.evaluate(() => localStorage.getItem('qlr_last_sync_timestamp'))) >= upload.at - 1_000);
    });
  });

  it('sends an upload that failed while offline once the online event comes, with the editor closed', async () => {
    await storeProfile({ 'personal.fullName': 'Ana Owner', _lastModified: Date.now() });
    await ownerJourney(async (page, email) => {
      await openEditor(page);
      const since = Date.now();
      // The upload fails as the network goes; a retry that comes before the
      // page hears of it fails too.
      const failure = { path: 'cloud-sync/upload', method: 'POST', status: 503, body: { error: 'Service Unavailable' }, times: 2 };
      await cloud('/__test/fail', { body: failure });
      await personal(page, 'Place of Birth').fill('Gisborne');
      await eventually(async () => (await envelopeUploads(since)).find((request) => request.status === 503), 'the first upload failed');
      // A trusted device with a kept sign-in stays on the home page offline.
      await page.evaluate(() => localStorage.setItem('trusted_device_token', 'trusted_1_test'));
      await setOnline(page, false);
      await page.getByText('Offline', { exact: true }).waitFor();
      await leaveEditor(page);
      // Every retry falls due meanwhile; offline none is tried.
      await page.clock.fastForward(120_000);
      const offline = (await envelopeUploads(since)).map((request) => request.status);
      assert.ok(offline.every((status) => status === 503), `uploads before the network came back: ${offline}`);

      await setOnline(page, true);
      await eventually(async () => (await envelopeUploads(since)).find((request) => request.status === 200), 'the upload went after the online event');
      const statuses = (await envelopeUploads(since)).map((request) => request.status);
      assert.deepEqual(statuses.slice(offline.length).filter((status) => status === 200), [200]);
      assert.equal((await envelopeProfile(email))['personal.placeOfBirth'], 'Gisborne');
    }, { clock: true });
  });

  it('uploads one envelope at a time: a newer save made while the devcloud holds the first upload lands last', async () => {
    await storeProfile({ 'personal.fullName': 'Ana Owner', _lastModified: Date.now() });
    await ownerJourney(async (page, email) => {
      await openEditor(page);
      const since = Date.now();
      // The devcloud holds the first upload, then stores it.
      await cloud('/__test/fail', { body: { path: 'cloud-sync/upload', method: 'POST', delayMs: 8_000 } });
      await personal(page, 'Place of Birth').fill('First');
      await waitForStored((profile) => profile['personal.placeOfBirth'] === 'First', 'took the first edit');
      await page.clock.fastForward(5_000);
      await eventually(async () => (await envelopeUploads(since)).length === 1, 'the first upload arrived');

      await personal(page, 'Place of Birth').fill('Second');
      await waitForStored((profile) => profile['personal.placeOfBirth'] === 'Second', 'took the second edit');
      await page.clock.fastForward(5_000);

      const [first, second] = await eventually(async () => {
        const uploads = await envelopeUploads(since);
        return uploads.length === 2 && uploads.every((upload) => upload.status === 200) ? uploads : null;
      }, 'both uploads were answered');
      assert.ok(second.at >= first.answeredAt, `the second upload came ${first.answeredAt - second.at} ms before the first was answered`);
      assert.equal((await envelopeProfile(email))['personal.placeOfBirth'], 'Second');
    }, { clock: true });
  });

  it('gives up an upload on which nothing moves for the idle limit: the retry lands, a later copy too, and the header leaves "Syncing"', async () => {
    // An installation whose HTTP facility gives up after 2 s of silence (60 s in the program).
    const computer = await startBridge({ args: ['--http-idle-seconds', '2'] });
    try {
      const email = uniqueEmail('owner');
      await registerInstallation(computer.call, email);
      await computer.call('/invoke/save_profile_data', {
        body: { profileJson: JSON.stringify({ 'personal.fullName': 'Ana Owner', _lastModified: Date.now() }) },
      });
      const opened = async () => {
        const { envelope } = await cloudState(email);
        if (!envelope) return null;
        const answer = await computer.call('/invoke/decrypt_cloud_sync_data', {
          body: { dataType: envelope.dataType, encryptedData: envelope.encryptedData, nonce: envelope.nonce, encryptedDek: envelope.encryptedDek, version: 1 },
        });
        return JSON.parse(answer.ok.profile_json);
      };
      const page = await newPage();
      await page.addInitScript(
        ([tourKey, modeKey]) => {
          localStorage.setItem(tourKey, 'true');
          localStorage.setItem(modeKey, 'cloud');
        },
        [TOUR_KEY, STORAGE_MODE_KEY],
      );
      await onPage(page, async () => {
        await signInWithPassword(page, email, undefined, computer.url);
        await openEditor(page);
        const since = Date.now();
        // The devcloud takes the first upload and never answers it.
        await cloud('/__test/fail', { body: { path: 'cloud-sync/upload', method: 'POST', hold: true } });
        await personal(page, 'Place of Birth').fill('Held');
        await eventually(async () => (await envelopeUploads(since)).length === 1, 'the held upload arrived');
        await page.getByTestId('sync-status').getByText('Syncing').waitFor();
        const [, retry] = await eventually(async () => {
          const uploads = await envelopeUploads(since);
          return uploads.length === 2 && uploads[1].status === 200 ? uploads : null;
        }, 'the retry landed');
        assert.equal((await envelopeUploads(since))[0].status, null, 'the held upload was answered');
        await page.getByTestId('sync-status').getByText('Syncing').waitFor({ state: 'detached' });
        assert.equal((await opened())['personal.placeOfBirth'], 'Held');

        // Nothing holds back the next copy.
        await personal(page, 'Place of Birth').fill('After');
        await eventually(async () => {
          const uploads = await envelopeUploads(retry.at + 1);
          return uploads.some((upload) => upload.status === 200);
        }, 'the next copy landed');
        assert.equal((await opened())['personal.placeOfBirth'], 'After');
        await page.getByTestId('sync-status').getByText('Syncing').waitFor({ state: 'detached' });
      });
    } finally {
      await computer.stop();
    }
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

  // No field word names `contact.mobile`: no cloud section is sure to carry it.
  const LOCAL_VERSION = { 'personal.fullName': 'Ana on this computer', 'contact.mobile': '021 555 0101', 'healthcare.allergies': 'none' };

  /** Resolves once the editor's conflict check has found no conflict. */
  const noConflictFound = (page) =>
    page.waitForEvent('console', { predicate: (message) => message.text().startsWith('No sync conflict'), timeout: 30_000 });

  it('finds no conflict when this computer synced a profile last saved three hours ago', async () => {
    await storeProfile({ ...CLOUD_VERSION, _lastModified: Date.now() - 3 * HOUR });
    await ownerJourney(async (page) => {
      await syncToSections(page);
      const checked = noConflictFound(page);
      await openEditor(page);
      await checked;
      assert.equal(await page.getByRole('dialog', { name: 'Sync Conflict' }).count(), 0);
      assert.equal(await personal(page, 'Full Legal Name *').inputValue(), 'Ana in the cloud');
    });
  });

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

  it('"Cloud Version" lays the sections over the local profile, keeping what the cloud never had, and loads the page afresh', async () => {
    await ownerJourney(async (page) => {
      const { dialog, since } = await conflict(page);
      const chosenAt = Date.now();
      await Promise.all([page.waitForEvent('load'), dialog.getByRole('button', { name: /Cloud Version/ }).click()]);
      await page.getByTestId('header-user').waitFor();
      const { _lastModified: stamped, ...stored } = JSON.parse(await storedText());
      assert.deepEqual(stored, { ...CLOUD_VERSION, 'contact.mobile': '021 555 0101', 'healthcare.allergies': 'none' });
      assert.ok(stamped >= chosenAt - 1_000, `stamped ${stamped}`);
      assert.deepEqual(await cloudCalls(since), [
        'GET /api/v1/sections/mine',
        'GET /api/v1/sections/mine',
        'GET /api/v1/sections/ID',
        'GET /api/v1/sections/ID',
      ]);

      // The editor shows both, and raises no conflict again.
      const checked = noConflictFound(page);
      await openEditor(page);
      await checked;
      assert.equal(await personal(page, 'Mobile Phone Number *').inputValue(), '021 555 0101');
      assert.equal(await personal(page, 'Full Legal Name *').inputValue(), 'Ana in the cloud');
      assert.equal(await page.getByRole('dialog', { name: 'Sync Conflict' }).count(), 0);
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
        // The sections' times after the upload, for the next conflict check.
        'GET /api/v1/sections/mine',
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

      // The cloud is now newer by two hours, but holds this very profile.
      await leaveEditor(page);
      const checked = noConflictFound(page);
      await openEditor(page);
      await checked;
      assert.equal(await page.getByRole('dialog', { name: 'Sync Conflict' }).count(), 0);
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
