import { beforeEach, describe, expect, it, vi } from 'vitest';
import { FakeNative } from '@/lib/native/fakeBridge';
import { FakeCloud } from '@/test/fakeCloud';
import { SECTION_DEK_PREFIX, SectionKeyCache, type KeyStorage } from '../model/sectionKeys';
import { SectionSyncRecords } from '../model/syncRecord';
import { CloudCopy, LOCAL_PROFILE_UNREADABLE, NOTHING_TO_SYNC, SECTION_LIST_UNREADABLE } from './cloudCopy';
import { SectionsApi } from './sections';

// The cloud copy against the fake native side (whose ciphertexts only the
// right key opens) and an in-memory service.

class MemoryStorage implements KeyStorage {
  readonly items = new Map<string, string>();
  failWrites = false;
  getItem(key: string) {
    return this.items.get(key) ?? null;
  }
  setItem(key: string, value: string) {
    if (this.failWrites) throw new DOMException('The quota has been exceeded.', 'QuotaExceededError');
    this.items.set(key, value);
  }
}

const PROFILE = {
  'personal.fullName': 'Ana Tester',
  'assets.vehicles.0.makeModel': 'Toyota',
  'healthcare.allergies': 'none',
  _lastModified: 1_714_557_600_000,
};

let native: FakeNative & { unreadable?: boolean };
let cloud: FakeCloud;
let storage: MemoryStorage;
let copy: CloudCopy;
let deps: ConstructorParameters<typeof CloudCopy>[0];

/** The clock of this computer, as `now` gives it to the cloud copy. */
let clock: number;

function makeCopy(keyStorage: MemoryStorage = storage, nativeSide: FakeNative & { unreadable?: boolean } = native) {
  return new CloudCopy({
    inAppWindow: () => true,
    invoke: () => nativeSide.invoke,
    loadProfile: async () =>
      nativeSide.unreadable
        ? { ok: false, error: 'file is not a database' }
        : { ok: true, profile: nativeSide.profileText === null ? null : (JSON.parse(nativeSide.profileText) as Record<string, unknown>) },
    saveProfile: async (profile) => {
      nativeSide.profileText = JSON.stringify(profile);
    },
    records: new SectionSyncRecords(() => keyStorage),
    service: new SectionsApi(cloud.api, cloud.requests),
    keys: new SectionKeyCache(() => keyStorage),
    now: () => clock,
    showError: vi.fn(),
    recordLastSync: vi.fn(),
    sectionsChanged: vi.fn(),
  });
}

beforeEach(() => {
  clock = 42;
  native = new FakeNative();
  native.profileText = JSON.stringify(PROFILE);
  cloud = new FakeCloud();
  storage = new MemoryStorage();
  copy = makeCopy();
  deps = (copy as unknown as { deps: typeof deps }).deps;
});

const keyEntries = () => new Map([...storage.items].filter(([key]) => key.startsWith(SECTION_DEK_PREFIX)));

describe('syncEntireProfile', () => {
  it('uploads each non-empty slice under a key of its own, keeps the keys, and reuses them the next time', async () => {
    expect(await copy.syncEntireProfile()).toEqual({ success: true });
    expect(cloud.sections.map((section) => section.sectionName)).toEqual(['personal_information', 'assets', 'healthcare']);
    expect(cloud.log).toEqual([
      'GET /api/v1/sections/mine',
      'POST /api/v1/sections/upload',
      'POST /api/v1/sections/upload',
      'POST /api/v1/sections/upload',
    ]);
    expect(native.callsOf('encrypt_section_for_storage')).toHaveLength(3);
    const keys = keyEntries();
    expect([...keys.keys()]).toEqual(cloud.sections.map((section) => SECTION_DEK_PREFIX + section.id));
    expect(deps.recordLastSync).toHaveBeenCalledWith(42);
    expect(deps.sectionsChanged).toHaveBeenCalledTimes(1);

    expect(await copy.syncEntireProfile()).toEqual({ success: true });
    expect(native.callsOf('encrypt_section_with_existing_dek')).toHaveLength(3);
    expect(keyEntries()).toEqual(keys);
    const download = await copy.downloadProfileFromSections({ complete: true });
    expect(download).toMatchObject({ success: true, profile: { 'personal.fullName': 'Ana Tester', 'healthcare.allergies': 'none' } });
  });

  it.each([
    ['a profile with only _lastModified', JSON.stringify({ _lastModified: 5 }), NOTHING_TO_SYNC],
    ['no stored profile', null, 'No profile data found. Please fill out your Information Profile first.'],
  ])('reports %s', async (_name, text, error) => {
    native.profileText = text;
    expect(await copy.syncEntireProfile()).toEqual({ success: false, error });
    expect(cloud.log.filter((line) => line.startsWith('POST'))).toEqual([]);
  });

  it('uploads nothing when the list of sections cannot be read, so no share loses its key', async () => {
    await copy.syncEntireProfile();
    const before = cloud.sections.map((section) => ({ ...section }));
    cloud.failures.set('GET /api/v1/sections/mine', { status: 503, body: { error: 'Service Unavailable' } });
    const result = await copy.syncEntireProfile();
    expect(result).toEqual({
      success: false,
      error: `${SECTION_LIST_UNREADABLE} (Service Unavailable). Nothing was uploaded; please try again.`,
    });
    expect(cloud.sections).toEqual(before);
    expect(native.callsOf('encrypt_section_for_storage')).toHaveLength(3);
  });

  it('fails a section whose key could not be kept, instead of answering success', async () => {
    storage.failWrites = true;
    const result = await copy.uploadProfileSections();
    expect(result.uploadedSections).toEqual([]);
    expect(result.errors[0]).toMatch(/^Failed to upload Personal Information: the section was uploaded but its key could not be kept/);
    expect(await copy.syncEntireProfile()).toMatchObject({ success: false });
    expect(deps.recordLastSync).not.toHaveBeenCalled();
  });

  it('names the first failure when some sections did not go up', async () => {
    cloud.failures.set('POST /api/v1/sections/upload', { status: 500, body: { error: 'Disk full' } });
    expect(await copy.syncEntireProfile()).toEqual({ success: false, error: 'Uploaded 2 sections, but 1 failed: Failed to upload Personal Information: Disk full' });
  });

  it('runs overlapping syncs one after the other, so every cached key opens the ciphertext the service holds', async () => {
    // The sharing view and the conflict dialog both start one.
    await Promise.all([copy.syncEntireProfile(), copy.syncEntireProfile()]);
    for (const section of cloud.sections) {
      const key = JSON.parse(storage.getItem(SECTION_DEK_PREFIX + section.id) as string) as { encryptedDek: string; dekNonce: string };
      await expect(
        native.invoke('decrypt_section_from_storage', { encryptedData: section.encryptedData, nonce: section.nonce, ...key }),
      ).resolves.toHaveProperty('plaintext');
    }
    expect(native.callsOf('encrypt_section_for_storage')).toHaveLength(3);
  });
});

describe('downloadProfileFromSections', () => {
  async function cloudWith(profile: Record<string, unknown>) {
    native.profileText = JSON.stringify(profile);
    await copy.syncEntireProfile();
  }

  it('merges the sections in list order, a later section winning, and skips the checklist, which has no key here', async () => {
    // "assets.realEstate.0.address" is in three slices; give the later copies another value.
    await cloudWith({ 'assets.realEstate.0.address': '1 Main St', 'personal.fullName': 'Ana' });
    const estate = cloud.sections.find((section) => section.sectionName === 'estate_planning')!;
    const key = JSON.parse(storage.getItem(SECTION_DEK_PREFIX + estate.id) as string) as { encryptedDek: string; dekNonce: string };
    const resealed = (await native.invoke('encrypt_section_with_existing_dek', {
      sectionData: JSON.stringify({ 'assets.realEstate.0.address': '2 Side Rd' }),
      ...key,
    })) as { encrypted_data: string; nonce: string };
    Object.assign(estate, { encryptedData: resealed.encrypted_data, nonce: resealed.nonce });
    cloud.addSection('checklist', new Date().toISOString());

    const result = await copy.downloadProfileFromSections();
    expect(result).toEqual({
      success: true,
      profile: { 'assets.realEstate.0.address': '2 Side Rd', 'personal.fullName': 'Ana' },
      unreadable: [],
    });
  });

  it('answers a partial profile, but with `complete` refuses one and names the sections it could not read', async () => {
    await cloudWith(PROFILE);
    const assets = cloud.sections.find((section) => section.sectionName === 'assets')!;
    storage.items.delete(SECTION_DEK_PREFIX + assets.id);

    expect(await copy.downloadProfileFromSections()).toMatchObject({ success: true, unreadable: ['Assets'] });
    expect(await copy.downloadProfileFromSections({ complete: true })).toEqual({
      success: false,
      error: 'These cloud sections cannot be read on this computer: Assets',
      unreadable: ['Assets'],
    });
  });

  it.each([
    ['no sections', () => undefined, 'No cloud data found'],
    [
      'no section this computer can read',
      () => {
        cloud.addSection('assets', new Date().toISOString());
        cloud.addSection('checklist', new Date().toISOString());
      },
      'Failed to download any sections. 2 sections failed. Make sure you have the decryption keys.',
    ],
  ])('fails with %s', async (_name, arrange, error) => {
    arrange();
    expect(await copy.downloadProfileFromSections()).toMatchObject({ success: false, error });
  });

  it('cannot read sections uploaded by another installation', async () => {
    await cloudWith(PROFILE);
    const other = makeCopy(storage, new FakeNative());
    expect(await other.downloadProfileFromSections()).toMatchObject({ success: false, error: expect.stringMatching(/^Failed to download any sections. 3/) });
  });
});

describe('uploadProfileEnvelope', () => {
  it('sends the sealed profile with camelCase keys and records the sync', async () => {
    expect(await copy.uploadProfileEnvelope()).toBe(true);
    expect(cloud.envelopes).toEqual([
      expect.objectContaining({ dataType: 'profile', version: 1, deviceId: 'device_fakehost', nonce: expect.any(String), encryptedDek: expect.any(String) }),
    ]);
    expect(deps.recordLastSync).toHaveBeenCalledWith(42);
  });

  it.each([
    [true, []],
    [false, ['Quota exceeded']],
  ])('answers false on a refused upload, showing the error only when not silent (silent %s)', async (silent, shown) => {
    cloud.failures.set('POST /api/v1/cloud-sync/upload', { status: 413, body: { error: 'Quota exceeded' } });
    expect(await copy.uploadProfileEnvelope({ silent })).toBe(false);
    expect(vi.mocked(deps.showError).mock.calls.map(([message]) => message)).toEqual(shown);
    expect(deps.recordLastSync).not.toHaveBeenCalled();
  });

  it('answers false when there is no stored profile to seal', async () => {
    native.profileText = null;
    expect(await copy.uploadProfileEnvelope({ silent: false })).toBe(false);
    expect(deps.showError).toHaveBeenCalledWith('No profile data found');
    expect(cloud.envelopes).toEqual([]);
  });
});

describe('detectSyncConflict', () => {
  it('counts only the profile sections for the cloud time', async () => {
    const local = Date.parse('2024-05-01T10:00:00Z');
    native.profileText = JSON.stringify({ 'personal.fullName': 'Ana', _lastModified: local });
    cloud.addSection('assets', '2024-05-01T10:30:00Z');
    cloud.addSection('checklist', '2024-05-01T12:00:00Z');
    expect(await copy.detectSyncConflict()).toEqual({
      hasConflict: false,
      localTimestamp: local,
      cloudTimestamp: Date.parse('2024-05-01T10:30:00Z'),
      localNewer: false,
      cloudNewer: true,
      localData: { 'personal.fullName': 'Ana', _lastModified: local },
    });
  });

  it('answers no conflict, without the local profile, when the check fails', async () => {
    cloud.failures.set('GET /api/v1/sections/mine', { status: 500 });
    expect(await copy.detectSyncConflict()).toEqual({
      hasConflict: false,
      localTimestamp: null,
      cloudTimestamp: null,
      localNewer: false,
      cloudNewer: false,
    });
  });
});

describe('the conflict check after an upload this computer made', () => {
  const ANA = { account: 'ana@example.test' };
  const at = (time: string) => Date.parse(`2024-05-01T${time}:00Z`);
  /** The service stamps what it receives at this time. */
  const serviceAt = (time: string) => {
    cloud.now = () => new Date(at(time)).toISOString();
  };
  const storeLocal = (values: Record<string, unknown>, time: string) => {
    native.profileText = JSON.stringify({ ...values, _lastModified: at(time) });
  };
  /** Another computer of the same account uploads a section at this time. */
  const uploadElsewhere = (sectionName: string, time: string) => {
    const section = cloud.sections.find((candidate) => candidate.sectionName === sectionName)!;
    Object.assign(section, { encryptedData: 'other', version: section.version + 1, updatedAt: new Date(at(time)).toISOString() });
  };
  /** Edited at 09:00, synced to sections at 11:00. */
  const editThenSync = async (account = ANA) => {
    storeLocal({ 'personal.fullName': 'Ana', 'healthcare.allergies': 'none' }, '09:00');
    serviceAt('11:00');
    expect(await copy.syncEntireProfile(account)).toEqual({ success: true });
  };

  it.each<[string, () => Promise<void>, boolean]>([
    ['sync, then open', () => editThenSync(), false],
    [
      'sync, then open with the record gone',
      async () => {
        await editThenSync();
        Object.assign(deps, { records: new SectionSyncRecords(() => null) });
      },
      true,
    ],
    ['sync under another account, then open', () => editThenSync({ account: 'kim@example.test' }), true],
    [
      '"Local Version" of a real conflict, then open',
      async () => {
        await editThenSync();
        storeLocal({ 'personal.fullName': 'Ana Local' }, '09:30');
        expect((await copy.detectSyncConflict(ANA)).hasConflict).toBe(true);
        serviceAt('12:00');
        expect(await copy.syncEntireProfile(ANA)).toEqual({ success: true });
      },
      false,
    ],
    [
      '"Cloud Version" of a real conflict, then open',
      async () => {
        await editThenSync();
        storeLocal({ 'personal.fullName': 'Ana Local' }, '09:30');
        clock = at('09:45');
        expect(await copy.restoreCloudVersion(ANA)).toMatchObject({ success: true });
      },
      false,
    ],
    [
      'a local edit after the sync, and a section an hour newer from elsewhere',
      async () => {
        await editThenSync();
        storeLocal({ 'personal.fullName': 'Ana', 'healthcare.allergies': 'pollen' }, '11:10');
        uploadElsewhere('healthcare', '12:30');
      },
      true,
    ],
    [
      'no local edit, but a section uploaded from elsewhere since',
      async () => {
        await editThenSync();
        uploadElsewhere('healthcare', '11:30');
      },
      true,
    ],
    [
      'a local edit since the sync, the cloud as synced (the local profile is newer)',
      async () => {
        await editThenSync();
        storeLocal({ 'personal.fullName': 'Ana B' }, '11:20');
      },
      false,
    ],
    [
      'the checklist uploaded since the sync',
      async () => {
        await editThenSync();
        cloud.addSection('checklist', new Date(at('13:00')).toISOString());
      },
      false,
    ],
  ])('%s: conflict %s', async (_name, arrange, conflict) => {
    await arrange();
    expect((await copy.detectSyncConflict(ANA)).hasConflict).toBe(conflict);
  });

  it('records nothing after a sync in which a section failed', async () => {
    storeLocal({ 'personal.fullName': 'Ana', 'healthcare.allergies': 'none' }, '09:00');
    serviceAt('11:00');
    cloud.failures.set('POST /api/v1/sections/upload', { status: 500, body: { error: 'Disk full' } });
    expect(await copy.syncEntireProfile(ANA)).toMatchObject({ success: false });
    expect(await copy.syncEntireProfile()).toEqual({ success: true });
    expect((await copy.detectSyncConflict(ANA)).hasConflict).toBe(true);
  });
});

describe('restoreCloudVersion', () => {
  const CLOUD = { 'personal.fullName': 'Ana Cloud', 'healthcare.allergies': 'pollen' };
  const LOCAL = {
    'personal.fullName': 'Ana Local',
    'personal.placeOfBirth': 'Napier',
    'contact.mobile': '021 555 0101',
    'assets.vehicles.0.makeModel': 'Toyota',
    _lastModified: 5,
  };

  beforeEach(async () => {
    native.profileText = JSON.stringify(CLOUD);
    await copy.syncEntireProfile();
    native.profileText = JSON.stringify(LOCAL);
    clock = 1_714_560_000_000;
  });

  it("stores the cloud's sections laid over the local profile, stamped now", async () => {
    const result = await copy.restoreCloudVersion();
    const stored = JSON.parse(native.profileText!) as Record<string, unknown>;
    expect(result).toEqual({ success: true, profile: stored });
    expect(stored).toEqual({
      'personal.fullName': 'Ana Cloud',
      // The cloud's personal information lacks it: it was cleared there.
      'contact.mobile': '021 555 0101',
      'assets.vehicles.0.makeModel': 'Toyota',
      'healthcare.allergies': 'pollen',
      _lastModified: 1_714_560_000_000,
    });
  });

  it.each([
    [
      'a cloud section that cannot be read here',
      () => storage.items.delete(SECTION_DEK_PREFIX + cloud.sections.find((section) => section.sectionName === 'healthcare')!.id),
      'These cloud sections cannot be read on this computer: Healthcare',
    ],
    ['a local profile that cannot be read', () => (native.unreadable = true), `${LOCAL_PROFILE_UNREADABLE} (file is not a database)`],
    ['no cloud sections', () => cloud.sections.splice(0), 'No cloud data found'],
  ])('stores nothing with %s', async (_name, arrange, error) => {
    arrange();
    expect(await copy.restoreCloudVersion()).toEqual({ success: false, error });
    expect(native.profileText).toBe(JSON.stringify(LOCAL));
  });
});
