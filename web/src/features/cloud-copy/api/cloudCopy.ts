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
import { api, type CloudApi } from '@/lib/api/api';
import { errorText } from '@/lib/errors';
import { NATIVE_BRIDGE_UNAVAILABLE, getInvoke, isAppWindow, loadProfileData } from '@/lib/native/bridge';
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
import { sectionKeyCache, type SectionId, type SectionKeyCache } from '../model/sectionKeys';
import { recordLastSync } from '../model/storageMode';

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

export interface DownloadOptions {
  /**
   * Only a complete copy will do: when any of the eleven profile sections
   * listed by the service cannot be read here, the download fails and names
   * them, instead of answering the sections it could read.
   */
  complete?: boolean;
}

/** What the operations need from the cloud service. */
export type CloudSectionsService = Pick<CloudApi, 'getMySections' | 'getSection' | 'uploadSection' | 'request'>;

export interface CloudCopyDeps {
  inAppWindow(): boolean;
  invoke(): InvokeFn;
  loadProfile(): Promise<Profile | null>;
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

export class CloudCopy {
  private uploads: Promise<unknown> = Promise.resolve();

  constructor(private readonly deps: CloudCopyDeps) {}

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
  uploadProfileSections(): Promise<UploadSectionsResult> {
    const run = this.uploads.then(() => this.uploadSectionsOnce());
    this.uploads = run.catch(() => undefined);
    return run;
  }

  private async uploadSectionsOnce(): Promise<UploadSectionsResult> {
    const result: UploadSectionsResult = { success: true, uploadedSections: [], errors: [] };
    let attempted = false;
    try {
      const profile = await this.deps.loadProfile();
      if (!isPlainObject(profile)) return { success: false, uploadedSections: [], errors: [NO_PROFILE_DATA] };
      if (!hasCountingValue(profile)) return { success: false, uploadedSections: [], errors: [PROFILE_EMPTY] };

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

  /** Uploads the local profile as the cloud sections (the "local version" of the conflict dialog). */
  async syncEntireProfile(): Promise<SyncResult> {
    try {
      const profile = await this.deps.loadProfile();
      if (!isPlainObject(profile)) return { success: false, error: NO_PROFILE_TO_SYNC };
      const result = await this.uploadProfileSections();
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
      return { success: true };
    } catch (error) {
      let text = 'Unknown error';
      if (error instanceof Error && error.message) text = error.message;
      else if (typeof error === 'string') text = error;
      else if (error && typeof error === 'object') text = JSON.stringify(error);
      return { success: false, error: text };
    }
  }

  /**
   * The profile merged from the cloud sections this computer can read (a
   * later section's value wins). Sections without a cached key here (such
   * as those uploaded from another computer, or the checklist's) count as
   * failed.
   */
  async downloadProfileFromSections(options: DownloadOptions = {}): Promise<DownloadResult> {
    try {
      const { sections } = await this.deps.service.getMySections();
      const listed = sections ?? [];
      if (listed.length === 0) return { success: false, error: NO_CLOUD_DATA, unreadable: [] };
      const invoke = this.deps.invoke();
      const merged: Profile = {};
      let read = 0;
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
          read += 1;
        } catch (error) {
          failed += 1;
          if (isProfileSectionName(section.sectionName)) unreadable.push(cloudSectionLabel(section.sectionName));
          console.warn(`Cloud section ${section.sectionName} (${section.id}) could not be read:`, errorText(error));
        }
      }
      if (read === 0) {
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
      return { success: true, profile: merged, unreadable };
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

  /** Compares the local profile's last save with the latest change of the cloud's profile sections. */
  async detectSyncConflict(): Promise<SyncConflict> {
    try {
      const local = await this.deps.loadProfile();
      const { sections } = await this.deps.service.getMySections();
      return { ...conflictBetween(localTimeOf(local), cloudTimeOf(sections ?? [])), localData: local };
    } catch (error) {
      console.error('The conflict check failed:', errorText(error));
      return { ...NO_CONFLICT };
    }
  }
}

export const cloudCopy = new CloudCopy({
  inAppWindow: isAppWindow,
  invoke: getInvoke,
  loadProfile: loadProfileData,
  service: api,
  keys: sectionKeyCache,
  now: () => Date.now(),
  showError: (message) => toast.error(message),
  recordLastSync,
  sectionsChanged: () => requests.changed(requestKeys.sections),
});

export const uploadEncryptedSection = (name: string, data: string, existingId?: SectionId | null) =>
  cloudCopy.uploadEncryptedSection(name, data, existingId);
export const uploadProfileSections = () => cloudCopy.uploadProfileSections();
export const syncEntireProfile = () => cloudCopy.syncEntireProfile();
export const downloadProfileFromSections = (options?: DownloadOptions) => cloudCopy.downloadProfileFromSections(options);
export const uploadProfileEnvelope = (options?: { silent?: boolean }) => cloudCopy.uploadProfileEnvelope(options);
export const detectSyncConflict = () => cloudCopy.detectSyncConflict();
