import { beforeEach, describe, expect, it, vi } from 'vitest';
import { FakeNative } from '@/lib/native/fakeBridge';
import { FakeCloud } from '@/test/fakeCloud';
import { SECTION_DEK_PREFIX, SectionKeyCache, type KeyStorage } from '../model/sectionKeys';
import { CloudCopy, NOTHING_TO_SYNC, SECTION_LIST_UNREADABLE } from './cloudCopy';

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

let native: FakeNative;
let cloud: FakeCloud;
let storage: MemoryStorage;
let copy: CloudCopy;
let deps: ConstructorParameters<typeof CloudCopy>[0];

function makeCopy(keyStorage: MemoryStorage = storage, nativeSide: FakeNative = native) {
  return new CloudCopy({
    inAppWindow: () => true,
    invoke: () => nativeSide.invoke,
    loadProfile: async () => (nativeSide.profileText === null ? null : (JSON.parse(nativeSide.profileText) as Record<string, unknown>)),
    service: cloud.api,
    keys: new SectionKeyCache(() => keyStorage),
    now: () => 42,
    showError: vi.fn(),
    recordLastSync: vi.fn(),
    sectionsChanged: vi.fn(),
  });
}

beforeEach(() => {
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
