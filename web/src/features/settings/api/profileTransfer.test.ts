// Export and Import of the Data tab against the in-memory native side: the
// file an import must be, and that a replacement waits for its snapshot.
import { afterAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { isProfileKey } from '@/features/profile';
import { downloadBlob } from '@/lib/download';
import { installBridge } from '@/lib/native/bridge';
import { createFakeBridge } from '@/lib/native/fakeBridge';
import { checkProfileImport } from '../model/profileImport';
import { exportProfile, JSON_EXPORT_NAME, NOTHING_TO_EXPORT, replaceProfile } from './profileTransfer';

vi.mock('@/lib/download', () => ({ downloadBlob: vi.fn(async () => '/home/ana/Downloads/information_profile.json') }));

let fake = createFakeBridge();
const page = installBridge(fake);
afterAll(() => installBridge(page));
beforeEach(() => {
  fake = createFakeBridge();
  installBridge(fake);
});

const STORED = { 'personal.fullName': 'Ana Tester', 'personal.emergency.count': '1', 'personal.emergency.0.fullName': 'Sam', _lastModified: 5 };

describe('what an import file must be', () => {
  it.each([
    ['text that is not JSON', '{"personal.fullName": ', 'The file is not valid JSON.'],
    ['a JSON list', '[{"personal.fullName":"Ana"}]', 'The file does not hold a JSON object of profile fields.'],
    ['a JSON text', '"Ana"', 'The file does not hold a JSON object of profile fields.'],
    ['null', 'null', 'The file does not hold a JSON object of profile fields.'],
    ['a key that is no profile field', '{"personal.fullName":"Ana","theme":"dark"}', '"theme" is not a field of the Information Profile.'],
    ['a prototype key', '{"__proto__":{"x":"1"}}', '"__proto__" is not a field of the Information Profile.'],
    ['a nested value', '{"personal.fullName":{"first":"Ana"}}', 'The field "personal.fullName" holds neither a text nor a check-box value.'],
    ['a number where text belongs', '{"personal.emergency.count":1}', 'The field "personal.emergency.count" holds neither a text nor a check-box value.'],
    ['a time that is text', '{"personal.fullName":"Ana","_lastModified":"today"}', '"_lastModified" is not a time.'],
    ['no fields', '{}', 'The file holds no profile fields.'],
    ['only the time of the last save', '{"_lastModified":5}', 'The file holds no profile fields.'],
  ])('refuses %s', (_case, text, error) => {
    expect(checkProfileImport(text, isProfileKey)).toEqual({ ok: false, error });
  });

  it('takes an export back, counting its fields', () => {
    const text = JSON.stringify({ ...STORED, __auto__3: true }, null, 2);
    expect(checkProfileImport(text, isProfileKey)).toEqual({ ok: true, profile: { ...STORED, __auto__3: true }, fieldCount: 4 });
  });
});

describe('replacing the stored profile', () => {
  it('takes a snapshot first, then stores the new profile stamped as changed now', async () => {
    fake.native.profileText = JSON.stringify(STORED);
    await replaceProfile({ 'personal.fullName': 'Mere' }, 1234);
    expect(fake.native.snapshots).toEqual([{ stableDays: 0, profileText: JSON.stringify(STORED) }]);
    expect(JSON.parse(fake.native.profileText!)).toEqual({ 'personal.fullName': 'Mere', _lastModified: 1234 });
    const order = fake.native.calls.map((call) => call.command).filter((command) => command !== 'load_profile_data' && command !== 'initialize_app');
    expect(order).toEqual(['maybe_snapshot_profile_cmd', 'save_profile_data']);
  });

  it('changes nothing when the snapshot fails', async () => {
    fake.native.profileText = JSON.stringify(STORED);
    fake.native.failures.set('maybe_snapshot_profile_cmd', 'failed to copy the database: disk full');
    await expect(replaceProfile({ 'personal.fullName': 'Mere' })).rejects.toBe('failed to copy the database: disk full');
    expect(fake.native.profileText).toBe(JSON.stringify(STORED));
  });
});

describe('exporting the profile', () => {
  it.each([
    ['pdf', { kind: 'file', path: '/home/person/.local/share/Quillory/exports/information_profile.pdf' }],
    ['csv', { kind: 'file', path: '/home/person/.local/share/Quillory/exports/information_profile.csv' }],
    ['json', { kind: 'download', path: '/home/ana/Downloads/information_profile.json' }],
  ] as const)('as %s', async (format, outcome) => {
    fake.native.profileText = JSON.stringify(STORED);
    expect(await exportProfile(format)).toEqual(outcome);
  });

  it('downloads the stored profile itself as JSON', async () => {
    fake.native.profileText = JSON.stringify(STORED);
    await exportProfile('json');
    const [blob, name] = vi.mocked(downloadBlob).mock.calls.at(-1)!;
    expect(name).toBe(JSON_EXPORT_NAME);
    expect(blob.type).toBe('application/json');
    expect(JSON.parse(await blob.text())).toEqual(STORED);
  });

  it.each([
    ['no stored profile', null, NOTHING_TO_EXPORT],
    ['a profile with nothing but its time', '{"_lastModified":5}', NOTHING_TO_EXPORT],
    ['a stored profile that cannot be read', '{oops', 'The stored profile could not be read: The stored profile is not valid JSON'],
  ])('refuses with %s', async (_case, text, error) => {
    fake.native.profileText = text;
    await expect(exportProfile('pdf')).rejects.toThrow(error);
    expect(fake.native.callsOf('export_profile_pdf_cmd')).toEqual([]);
  });
});
