// The section key cache: for every section this computer uploaded, the
// section's data key wrapped with this computer's device key, kept in the
// web view's local storage under "section_dek_" and the section's id. Only
// this installation can unwrap it; without an entry the section cannot be
// read or shared from here.

export const SECTION_DEK_PREFIX = 'section_dek_';

export type SectionId = string | number;

export interface SectionDek {
  sectionId: SectionId;
  encryptedDek: string;
  dekNonce: string;
}

export interface KeyStorage {
  getItem(key: string): string | null;
  setItem(key: string, value: string): void;
}

/** The web view's local storage, or null where it cannot be reached. */
export function pageStorage(): KeyStorage | null {
  try {
    return window.localStorage;
  } catch {
    return null;
  }
}

export class SectionKeyCache {
  constructor(private readonly storage: () => KeyStorage | null = pageStorage) {}

  /** The cached pair of a section, or null when there is none or it cannot be read (logged). */
  get(sectionId: SectionId): SectionDek | null {
    let text: string | null;
    try {
      text = this.storage()?.getItem(SECTION_DEK_PREFIX + sectionId) ?? null;
    } catch (error) {
      console.error(`The key of section ${sectionId} could not be read:`, error);
      return null;
    }
    if (text === null) return null;
    try {
      const parsed = JSON.parse(text) as { encryptedDek?: unknown; dekNonce?: unknown } | null;
      if (!parsed || typeof parsed.encryptedDek !== 'string' || typeof parsed.dekNonce !== 'string') {
        throw new Error('not a key record');
      }
      return { sectionId, encryptedDek: parsed.encryptedDek, dekNonce: parsed.dekNonce };
    } catch (error) {
      console.error(`The cached key of section ${sectionId} is unreadable:`, error);
      return null;
    }
  }

  /** The cached pairs of the sections that have one. */
  getMany(sectionIds: readonly SectionId[]): Map<string, SectionDek> {
    const found = new Map<string, SectionDek>();
    for (const id of sectionIds) {
      const entry = this.get(id);
      if (entry) found.set(String(id), entry);
    }
    return found;
  }

  /** Keeps a section's pair; fails when it could not be stored, so that the upload it belongs to fails too. */
  set(sectionId: SectionId, encryptedDek: string, dekNonce: string): void {
    const store = this.storage();
    if (!store) throw new Error('local storage is not available');
    store.setItem(SECTION_DEK_PREFIX + sectionId, JSON.stringify({ encryptedDek, dekNonce }));
  }
}

export const sectionKeyCache = new SectionKeyCache();

export const getSectionDek = (sectionId: SectionId) => sectionKeyCache.get(sectionId);
export const getSectionDeks = (sectionIds: readonly SectionId[]) => sectionKeyCache.getMany(sectionIds);
