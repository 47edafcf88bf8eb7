// The cloud copies of the Information Profile, as this computer makes and
// reads them:
// - the whole-profile envelope that the editor uploads after saves in cloud
//   mode (sealed by the native side under a fresh key wrapped with the
//   device key; nothing here reads it back);
// - the eleven section copies, each encrypted under a data key of its own
//   whose device-wrapped form stays in the section key cache. The download,
//   the conflict check and sharing read these.
//
// Every operation answers a result record; only `uploadEncryptedSection`
// throws. Runs of the section upload never overlap: each section's cached
// key must be the key of the ciphertext the service accepted last, and two
// runs that both start a section under a fresh key would otherwise leave
// the key of the one whose upload lost.
//
// After a complete upload of the sections (or after the cloud version was
// stored here) the account's sync record notes the local `_lastModified`
// and the sections' times; the conflict check raises nothing while both are
// as recorded, since the sections' times are those of the upload, not of
// the edits they hold.
import { loadProfileResult, saveProfileData, type ProfileLoad } from '@/features/profile-store';
import { errorText } from '@/lib/errors';
import { NATIVE_BRIDGE_UNAVAILABLE, getInvoke, nativeBridge } from '@/lib/native/bridge';
import type { InvokeFn } from '@/lib/native/commands';
import { requestKeys, requests } from '@/lib/request';
import { toast } from 'sonner';
import {
  CLOUD_SECTIONS,
  cloudSectionLabel,
  hasCountingValue,
  isProfileSectionName,
  sliceProfileSection,
  type Profile,
} from '../model/cloudSections';
import { NO_CONFLICT, cloudTimeOf, conflictBetween, localTimeOf, type SyncConflict } from '../model/conflict';
import { layerCloudSections, type CloudSectionValues } from '../model/layering';
import { sectionKeyCache, type SectionId, type SectionKeyCache } from '../model/sectionKeys';
import { recordLastSync } from '../model/storageMode';
import { sectionsApi, type SectionsApi } from './sections';
import { sectionSyncRecords, sectionTimes, stillInStep, type ListedSection, type SectionSyncRecords } from '../model/syncRecord';

export interface EncryptSectionResult {
  encrypted_data: string;
  nonce: string;
  encrypted_dek: string;
  dek_nonce: string;
}

export interface UploadSectionsResult {
  success: boolean;
  /** The labels of the uploaded sections, in order. */
  uploadedSections: string[];
  errors: string[];
}

export type SyncResult = { success: true } | { success: false; error: string };

export type DownloadResult =
  | { success: true; profile: Profile; unreadable: string[] }
  | { success: false; error: string; unreadable: string[] };

/** A download with what it read: each section's values, and the list of sections it read them from. */
type SectionsRead =
  | { success: true; profile: Profile; unreadable: string[]; sections: CloudSectionValues[]; listed: ListedSection[] }
  | { success: false; error: string; unreadable: string[] };

/** The signed-in account (its e-mail address), under which the sync record is kept; without one nothing is recorded. */
export interface AccountOption {
  account?: string | null;
}

export interface DownloadOptions {
  /**
   * Only a complete copy will do: when any of the eleven profile sections
   * listed by the service cannot be read here, the download fails and names
   * them, instead of answering the sections it could read.
   */
  complete?: boolean;
}

/** What the operations need from the cloud service. */
export type CloudSectionsService = Pick<SectionsApi, 'getMySections' | 'getSection' | 'uploadSection' | 'request'>;

export interface CloudCopyDeps {
  inAppWindow(): boolean;
  invoke(): InvokeFn;
  loadProfile(): Promise<ProfileLoad>;
  saveProfile(profile: Profile): Promise<void>;
  records: SectionSyncRecords;
  service: CloudSectionsService;
  keys: SectionKeyCache;
  now(): number;
  /** Shows an error to the person (a toast). */
  showError(message: string): void;
  recordLastSync(at: number): void;
  /** Tells the views that list sections to fetch again. */
  sectionsChanged(): void;
}

export const NO_PROFILE_DATA = 'No profile data found';
export const PROFILE_EMPTY = 'Profile is empty';
export const NO_SECTIONS_UPLOADED = 'No sections were uploaded';
export const NO_PROFILE_TO_SYNC = 'No profile data found. Please fill out your Information Profile first.';
export const NOTHING_TO_SYNC = 'No sections found to upload. Please fill out your Information Profile first.';
export const NO_CLOUD_DATA = 'No cloud data found';
export const SECTION_LIST_UNREADABLE = 'Could not read the list of your cloud sections';
export const LOCAL_PROFILE_UNREADABLE = 'The profile on this computer could not be read';

function listUnreadable(error: unknown): string {
  return `${SECTION_LIST_UNREADABLE} (${messageOf(error)}). Nothing was uploaded; please try again.`;
}

/** A failure's message: the text of a bare text, an error's message, else the fallback. */
function messageOf(error: unknown, fallback = 'Unknown error'): string {
  if (typeof error === 'string') return error || fallback;
  if (error && typeof error === 'object' && typeof (error as { message?: unknown }).message === 'string') {
    return (error as { message: string }).message || fallback;
  }
  return fallback;
}

function isPlainObject(value: unknown): value is Profile {
  return value !== null && typeof value === 'object' && !Array.isArray(value);
}

function listJoin(names: readonly string[]): string {
  return names.join(', ');
}

/** The key under which an account's sync record is kept: its e-mail address, in lower case. */
export function accountOf(user: { email?: unknown } | null | undefined): string | null {
  return typeof user?.email === 'string' && user.email !== '' ? user.email.toLowerCase() : null;
}

export class CloudCopy {
  private uploads: Promise<unknown> = Promise.resolve();

  constructor(private readonly deps: CloudCopyDeps) {}

  /** The stored profile, or null when there is none or it cannot be read (logged). */
  private async loadProfile(): Promise<Profile | null> {
    const result = await this.deps.loadProfile();
    if (!result.ok) {
      console.error('load_profile_data failed:', result.error);
      return null;
    }
    return result.profile;
  }

  /** Runs one section upload (or a download that records) after the others: they never overlap. */
  private serial<T>(work: () => Promise<T>): Promise<T> {
    const run = this.uploads.then(work);
    this.uploads = run.catch(() => undefined);
    return run;
  }

  /** Notes what the sections now agree with: the local time carried, and the sections' times. */
  private remember(account: string, lastModified: number | null, listed: readonly ListedSection[]): void {
    this.deps.records.set(account, { lastModified, sections: sectionTimes(listed) });
  }

  /**
   * Encrypts one section (under its cached key when the section exists and
   * this computer holds its key, else under a fresh one), uploads it and
   * keeps its key. Throws when any step fails, a failed keeping of the key
   * included: an upload whose key is lost cannot be read or shared.
   */
  async uploadEncryptedSection(sectionName: string, sectionData: string, existingId?: SectionId | null): Promise<{ sectionId: SectionId }> {
    if (!this.deps.inAppWindow()) throw new Error(NATIVE_BRIDGE_UNAVAILABLE);
    const invoke = this.deps.invoke();
    const cached = existingId !== undefined && existingId !== null ? this.deps.keys.get(existingId) : null;
    const sealed = (
      cached
        ? await invoke('encrypt_section_with_existing_dek', {
            sectionData,
            encryptedDek: cached.encryptedDek,
            dekNonce: cached.dekNonce,
          })
        : await invoke('encrypt_section_for_storage', { sectionData })
    ) as EncryptSectionResult;
    const answer = await this.deps.service.uploadSection(
      { sectionName, encryptedData: sealed.encrypted_data, nonce: sealed.nonce },
      { announce: false },
    );
    try {
      this.deps.keys.set(answer.sectionId, sealed.encrypted_dek, sealed.dek_nonce);
    } catch (error) {
      console.error(`The key of the uploaded section ${sectionName} could not be kept:`, errorText(error));
      throw new Error(`the section was uploaded but its key could not be kept on this computer (${messageOf(error)})`, {
        cause: error,
      });
    }
    return answer;
  }

  /** Uploads every non-empty slice of the stored profile; one run at a time. */
  async uploadProfileSections(): Promise<UploadSectionsResult> {
    const { carried: _carried, ...result } = await this.serial(() => this.uploadSectionsOnce());
    return result;
  }

  /** One upload of the sections; `carried` is the profile the slices were cut from. */
  private async uploadSectionsOnce(): Promise<UploadSectionsResult & { carried?: Profile }> {
    const result: UploadSectionsResult & { carried?: Profile } = { success: true, uploadedSections: [], errors: [] };
    let attempted = false;
    try {
      const profile = await this.loadProfile();
      if (!isPlainObject(profile)) return { success: false, uploadedSections: [], errors: [NO_PROFILE_DATA] };
      if (!hasCountingValue(profile)) return { success: false, uploadedSections: [], errors: [PROFILE_EMPTY] };
      result.carried = profile;

      // Without the list every section would go up as new under a fresh key,
      // and every share of the existing sections would stop opening.
      const existing = new Map<string, SectionId>();
      try {
        const { sections } = await this.deps.service.getMySections();
        for (const section of sections ?? []) existing.set(section.sectionName, section.id);
      } catch (error) {
        console.error('The list of cloud sections could not be read:', errorText(error));
        return { success: false, uploadedSections: [], errors: [listUnreadable(error)] };
      }

      for (const section of CLOUD_SECTIONS) {
        const slice = sliceProfileSection(profile, section.sectionName);
        if (Object.keys(slice).length === 0) continue;
        attempted = true;
        try {
          await this.uploadEncryptedSection(section.sectionName, JSON.stringify(slice), existing.get(section.sectionName));
          result.uploadedSections.push(section.label);
        } catch (error) {
          result.errors.push(`Failed to upload ${section.label}: ${messageOf(error)}`);
        }
      }
      if (result.uploadedSections.length === 0) {
        result.success = false;
        result.errors.push(NO_SECTIONS_UPLOADED);
      }
    } catch (error) {
      result.success = false;
      result.errors.push(messageOf(error));
    } finally {
      if (attempted) this.deps.sectionsChanged();
    }
    return result;
  }

  /**
   * Uploads the local profile as the cloud sections (the "local version" of
   * the conflict dialog); when every section was accepted, the account's
   * sync record notes the profile's time and the sections' times after it.
   */
  async syncEntireProfile({ account }: AccountOption = {}): Promise<SyncResult> {
    try {
      const profile = await this.loadProfile();
      if (!isPlainObject(profile)) return { success: false, error: NO_PROFILE_TO_SYNC };
      return await this.serial(() => this.syncOnce(account ?? null));
    } catch (error) {
      let text = 'Unknown error';
      if (error instanceof Error && error.message) text = error.message;
      else if (typeof error === 'string') text = error;
      else if (error && typeof error === 'object') text = JSON.stringify(error);
      return { success: false, error: text };
    }
  }

  private async syncOnce(account: string | null): Promise<SyncResult> {
    const result = await this.uploadSectionsOnce();
    if (result.uploadedSections.length === 0) {
      const listFailure = result.errors.find((error) => error.startsWith(SECTION_LIST_UNREADABLE));
      return { success: false, error: listFailure ?? NOTHING_TO_SYNC };
    }
    if (result.errors.length > 0) {
      return {
        success: false,
        error: `Uploaded ${result.uploadedSections.length} sections, but ${result.errors.length} failed: ${result.errors[0]}`,
      };
    }
    this.deps.recordLastSync(this.deps.now());
    if (account && result.carried) {
      try {
        const { sections } = await this.deps.service.getMySections();
        this.remember(account, localTimeOf(result.carried), sections ?? []);
      } catch (error) {
        // Without a record the next conflict check follows the times alone.
        console.error('The sections could not be listed after the sync:', errorText(error));
      }
    }
    return { success: true };
  }

  /**
   * The profile merged from the cloud sections this computer can read (a
   * later section's value wins). Sections without a cached key here (such
   * as those uploaded from another computer, or the checklist's) count as
   * failed.
   */
  async downloadProfileFromSections(options: DownloadOptions = {}): Promise<DownloadResult> {
    const read = await this.readSections(options);
    if (!read.success) return read;
    return { success: true, profile: read.profile, unreadable: read.unreadable };
  }

  /** The download, also answering each section read and the list they came from. */
  private async readSections(options: DownloadOptions): Promise<SectionsRead> {
    try {
      const { sections } = await this.deps.service.getMySections();
      const listed = sections ?? [];
      if (listed.length === 0) return { success: false, error: NO_CLOUD_DATA, unreadable: [] };
      const invoke = this.deps.invoke();
      const merged: Profile = {};
      const read: CloudSectionValues[] = [];
      let failed = 0;
      const unreadable: string[] = [];
      for (const section of listed) {
        try {
          const stored = await this.deps.service.getSection(section.id);
          const key = this.deps.keys.get(section.id);
          if (!key) throw new Error(`no key for section ${section.id} on this computer`);
          const opened = (await invoke('decrypt_section_from_storage', {
            encryptedData: stored.encryptedData,
            nonce: stored.nonce,
            encryptedDek: key.encryptedDek,
            dekNonce: key.dekNonce,
          })) as { plaintext: string };
          const values: unknown = JSON.parse(opened.plaintext);
          if (!isPlainObject(values)) throw new Error('the section does not hold profile fields');
          Object.assign(merged, values);
          read.push({ sectionName: section.sectionName, values });
        } catch (error) {
          failed += 1;
          if (isProfileSectionName(section.sectionName)) unreadable.push(cloudSectionLabel(section.sectionName));
          console.warn(`Cloud section ${section.sectionName} (${section.id}) could not be read:`, errorText(error));
        }
      }
      if (read.length === 0) {
        return {
          success: false,
          error: `Failed to download any sections. ${failed} sections failed. Make sure you have the decryption keys.`,
          unreadable,
        };
      }
      if (options.complete && unreadable.length > 0) {
        return {
          success: false,
          error: `These cloud sections cannot be read on this computer: ${listJoin(unreadable)}`,
          unreadable,
        };
      }
      return { success: true, profile: merged, unreadable, sections: read, listed };
    } catch (error) {
      return { success: false, error: messageOf(error), unreadable: [] };
    }
  }

  /** Seals the stored profile and uploads it as the whole-profile envelope; answers whether the service took it. */
  async uploadProfileEnvelope({ silent = true }: { silent?: boolean } = {}): Promise<boolean> {
    const tell = (message: string) => {
      if (!silent) this.deps.showError(message);
    };
    try {
      const reply = (await this.deps.invoke()('prepare_profile_sync')) as {
        success?: boolean;
        error?: string | null;
        sync_data?: {
          data_type: string;
          encrypted_data: string;
          nonce: string;
          encrypted_dek: string;
          version: number;
          device_id: string | null;
        } | null;
      } | null;
      if (!reply || reply.success === false || !reply.sync_data) {
        tell(reply?.error || 'Failed to prepare profile for sync');
        return false;
      }
      const envelope = reply.sync_data;
      const response = await this.deps.service.request('/api/v1/cloud-sync/upload', {
        method: 'POST',
        headers: { 'Content-Type': 'application/json' },
        body: JSON.stringify({
          dataType: envelope.data_type,
          encryptedData: envelope.encrypted_data,
          nonce: envelope.nonce,
          encryptedDek: envelope.encrypted_dek,
          version: envelope.version,
          deviceId: envelope.device_id,
        }),
      });
      if (!response.ok) {
        const body = (await response.json()) as { error?: unknown } | null;
        tell(typeof body?.error === 'string' && body.error ? body.error : 'Failed to upload to cloud');
        return false;
      }
      await response.json();
      this.deps.recordLastSync(this.deps.now());
      return true;
    } catch (error) {
      console.error('The profile could not be uploaded to the cloud:', errorText(error));
      tell(messageOf(error, 'Failed to sync profile to cloud'));
      return false;
    }
  }

  /**
   * Compares the local profile's last save with the latest change of the
   * cloud's profile sections. While both are as the account's sync record
   * has them, the sections hold this profile and nothing conflicts.
   */
  async detectSyncConflict({ account }: AccountOption = {}): Promise<SyncConflict> {
    try {
      const local = await this.loadProfile();
      const { sections } = await this.deps.service.getMySections();
      const listed = sections ?? [];
      const localTime = localTimeOf(local);
      const found = conflictBetween(localTime, cloudTimeOf(listed));
      if (found.hasConflict && account && stillInStep(this.deps.records.get(account), localTime, listed)) {
        return { ...found, hasConflict: false, localData: local };
      }
      return { ...found, localData: local };
    } catch (error) {
      console.error('The conflict check failed:', errorText(error));
      return { ...NO_CONFLICT };
    }
  }

  /**
   * "Cloud Version": stores the cloud's sections laid over the local profile
   * (see layering), stamped now. Only a complete copy is used, and only over
   * a local profile that could be read: either missing would lose keys.
   * Answers the stored profile, or the reason nothing was stored; throws
   * when the store itself fails.
   */
  restoreCloudVersion({ account }: AccountOption = {}): Promise<{ success: true; profile: Profile } | { success: false; error: string }> {
    return this.serial(async () => {
      const stored = await this.deps.loadProfile();
      if (!stored.ok) return { success: false, error: `${LOCAL_PROFILE_UNREADABLE} (${stored.error})` };
      const read = await this.readSections({ complete: true });
      if (!read.success) return { success: false, error: read.error };
      const profile = layerCloudSections(stored.profile ?? {}, read.sections);
      profile._lastModified = this.deps.now();
      await this.deps.saveProfile(profile);
      if (account) this.remember(account, profile._lastModified as number, read.listed);
      return { success: true, profile };
    });
  }
}

export const cloudCopy = new CloudCopy({
  inAppWindow: () => nativeBridge().inAppWindow,
  invoke: getInvoke,
  loadProfile: loadProfileResult,
  saveProfile: saveProfileData,
  records: sectionSyncRecords,
  service: sectionsApi,
  keys: sectionKeyCache,
  now: () => Date.now(),
  showError: (message) => toast.error(message),
  recordLastSync,
  sectionsChanged: () => requests.changed(requestKeys.sections),
});

export const uploadEncryptedSection = (name: string, data: string, existingId?: SectionId | null) =>
  cloudCopy.uploadEncryptedSection(name, data, existingId);
export const uploadProfileSections = () => cloudCopy.uploadProfileSections();
export const syncEntireProfile = (options?: AccountOption) => cloudCopy.syncEntireProfile(options);
export const downloadProfileFromSections = (options?: DownloadOptions) => cloudCopy.downloadProfileFromSections(options);
export const uploadProfileEnvelope = (options?: { silent?: boolean }) => cloudCopy.uploadProfileEnvelope(options);
export const detectSyncConflict = (options?: AccountOption) => cloudCopy.detectSyncConflict(options);
export const restoreCloudVersion = (options?: AccountOption) => cloudCopy.restoreCloudVersion(options);
