// secureStore: the web interface's named secrets (tokens and keys), kept
// together as one JSON object in one keychain item of the native credential
// store. The whole map is written on every change.
//
// Two rules keep the secrets safe:
// - Only the credential command's fixed not-found text means "there is no
//   item". Any other read failure (a locked keyring, refused access) leaves
//   the item alone: nothing is written over it until a later read succeeds,
//   so the tokens and keys in it are never wiped by a write of a partial map.
// - Outside the app window (a plain browser, a development aid) secrets are
//   kept in memory only, never in local storage; such a session does not
//   survive a page load.
import { errorText } from '@/lib/errors';
import { getInvoke, isAppWindow } from './bridge';
import type { InvokeFn } from './commands';
import { isShellScheme } from './shell';

export const CREDENTIAL_SERVICE = 'Quillory';
export const CREDENTIAL_ACCOUNT = 'credentials:default_user';
/** The fixed text with which get_credential reports that no item exists. */
export const CREDENTIAL_NOT_FOUND_TEXT = 'No matching entry found in secure storage';
/**
 * Keys that the page keeps only as the keychain keeps them: a change reaches
 * the in-memory map and cache only once the keychain has taken it. The
 * biometric sign-in's token: the switch that says it is on must never
 * outlive it, nor a later write of the map drop it while the switch is on.
 */
const KEPT_ONLY_WHEN_STORED: ReadonlySet<string> = new Set(['biometric_refresh_token']);
/** Keys under which an earlier layout kept the tokens in local storage. */
export const LEGACY_TOKEN_KEYS = ['ql_access_token', 'ql_refresh_token'] as const;

export class SecureStorageUnreadableError extends Error {
  constructor(cause: string) {
    super(`The secure storage could not be read: ${cause}`);
    this.name = 'SecureStorageUnreadableError';
  }
}

export interface SecureStoreDeps {
  /** Whether the page runs in the app window (or under the shell's page scheme). */
  inApp: () => boolean;
  invoke: () => InvokeFn;
  storage: () => Storage | null;
}

function defaultStorage(): Storage | null {
  try {
    return window.localStorage;
  } catch {
    return null;
  }
}

export const defaultSecureStoreDeps: SecureStoreDeps = {
  inApp: () => isAppWindow() || isShellScheme(),
  invoke: getInvoke,
  storage: defaultStorage,
};

type LoadState =
  | { kind: 'unloaded' }
  | { kind: 'loaded'; map: Record<string, string> }
  | { kind: 'unreadable'; reason: string };

function parseMap(text: unknown): Record<string, string> | null {
  if (typeof text !== 'string') return null;
  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch {
    return null;
  }
  if (!parsed || typeof parsed !== 'object' || Array.isArray(parsed)) return null;
  const map: Record<string, string> = {};
  for (const [key, value] of Object.entries(parsed as Record<string, unknown>)) {
    if (typeof value === 'string') map[key] = value;
  }
  return map;
}

export class SecureStore {
  private state: LoadState = { kind: 'unloaded' };
  private loading: Promise<void> | null = null;
  private readonly cache = new Map<string, string | null>();
  // The last keychain write of a change, which the next one waits for.
  private writes: Promise<unknown> = Promise.resolve();

  constructor(private readonly deps: SecureStoreDeps = defaultSecureStoreDeps) {}

  /** The key's text, or null. */
  async get(key: string): Promise<string | null> {
    if (this.cache.has(key)) return this.cache.get(key) ?? null;
    if (!this.deps.inApp()) return null;
    await this.load();
    if (this.state.kind !== 'loaded') return null; // not cached: the next read tries the keychain again
    const value = this.state.map[key] ?? null;
    this.cache.set(key, value);
    return value;
  }

  /**
   * Like get, but fails when the keychain item exists and cannot be read,
   * for callers that would otherwise create a new secret in its place.
   */
  async getOrThrowIfUnreadable(key: string): Promise<string | null> {
    const value = await this.get(key);
    if (value === null && this.deps.inApp() && this.state.kind === 'unreadable') {
      throw new SecureStorageUnreadableError(this.state.reason);
    }
    return value;
  }

  /** Stores the text; answers whether it reached the keychain. Never fails. */
  set(key: string, value: string): Promise<boolean> {
    return this.setMany({ [key]: value });
  }

  /** Stores several texts with one write of the keychain item; answers whether they reached it. Never fails. */
  async setMany(entries: Readonly<Record<string, string>>): Promise<boolean> {
    const pairs = Object.entries(entries);
    if (!this.deps.inApp()) {
      for (const [key, value] of pairs) this.cache.set(key, value);
      return false;
    }
    await this.load();
    const plain = pairs.filter(([key]) => !KEPT_ONLY_WHEN_STORED.has(key));
    for (const [key, value] of plain) this.cache.set(key, value);
    if (this.state.kind !== 'loaded') return false; // lives in memory only
    for (const [key, value] of plain) this.state.map[key] = value;
    return this.write(pairs.filter(([key]) => KEPT_ONLY_WHEN_STORED.has(key)));
  }

  /**
   * Removes the key; answers whether it is gone from the keychain (false
   * when the keychain could not be read or written, so the secret may still
   * be there). Never fails. Either way the page forgets the key at once,
   * unless it is kept only as the keychain keeps it.
   */
  async remove(key: string): Promise<boolean> {
    if (!this.deps.inApp()) {
      this.cache.set(key, null);
      this.removeLocal(key);
      return true;
    }
    await this.load();
    const held = KEPT_ONLY_WHEN_STORED.has(key);
    if (!held) this.cache.set(key, null);
    this.removeLocal(key);
    if (this.state.kind !== 'loaded') return false;
    if (!held) delete this.state.map[key];
    return this.write(held ? [[key, null]] : []);
  }

  /**
   * Writes the map, with the changes of the keys kept only as the keychain
   * keeps them; those reach the map and the cache once the write has
   * succeeded. Writes run one after another, each from the map as the one
   * before left it, so that no write leaves out what an earlier one stored.
   */
  private write(held: readonly (readonly [string, string | null])[]): Promise<boolean> {
    const run = this.writes.then(async () => {
      if (this.state.kind !== 'loaded') return false;
      const map = { ...this.state.map };
      for (const [key, value] of held) {
        if (value === null) delete map[key];
        else map[key] = value;
      }
      if (!(await this.persist(map))) return false;
      for (const [key, value] of held) {
        if (value === null) delete this.state.map[key];
        else this.state.map[key] = value;
        this.cache.set(key, value);
      }
      return true;
    });
    this.writes = run.catch(() => false);
    return run;
  }

  private removeLocal(key: string): void {
    try {
      this.deps.storage()?.removeItem(key);
    } catch {
      // disabled storage: nothing to remove
    }
  }

  private load(): Promise<void> {
    if (this.state.kind === 'loaded') return Promise.resolve();
    if (this.loading) return this.loading;
    this.loading = this.loadOnce().finally(() => {
      this.loading = null;
    });
    return this.loading;
  }

  private async loadOnce(): Promise<void> {
    let reply: unknown;
    try {
      reply = await this.deps.invoke()('get_credential', { service: CREDENTIAL_SERVICE, account: CREDENTIAL_ACCOUNT });
    } catch (error) {
      const text = errorText(error);
      if (!text.includes(CREDENTIAL_NOT_FOUND_TEXT)) {
        console.error('The credential store could not be read; leaving it untouched:', text);
        this.state = { kind: 'unreadable', reason: text };
        return;
      }
      await this.startEmpty();
      return;
    }
    const map = parseMap(reply);
    if (map === null) {
      // The item was read but holds no usable map: it may be replaced.
      await this.startEmpty();
      return;
    }
    this.state = { kind: 'loaded', map };
  }

  // No usable item: start with an empty map and move the tokens an earlier
  // layout kept in local storage into it. The local copies go only once the
  // map has been written, so a failed write moves them again next time.
  private async startEmpty(): Promise<void> {
    const map: Record<string, string> = {};
    this.state = { kind: 'loaded', map };
    const storage = this.deps.storage();
    const moved: string[] = [];
    for (const key of LEGACY_TOKEN_KEYS) {
      let value: string | null;
      try {
        value = storage?.getItem(key) ?? null;
      } catch {
        value = null;
      }
      if (value) {
        map[key] = value;
        moved.push(key);
      }
    }
    if (moved.length === 0) return;
    if (await this.persist(map)) {
      for (const key of moved) this.removeLocal(key);
    }
  }

  // Writes the whole map, or deletes the item when the map is empty.
  private async persist(map: Readonly<Record<string, string>>): Promise<boolean> {
    const invoke = this.deps.invoke();
    try {
      if (Object.keys(map).length > 0) {
        await invoke('store_credential', {
          service: CREDENTIAL_SERVICE,
          account: CREDENTIAL_ACCOUNT,
          password: JSON.stringify(map),
        });
      } else {
        try {
          await invoke('delete_credential', { service: CREDENTIAL_SERVICE, account: CREDENTIAL_ACCOUNT });
        } catch (error) {
          // An item that is not there is as good as deleted.
          if (!errorText(error).includes(CREDENTIAL_NOT_FOUND_TEXT)) throw error;
        }
      }
      return true;
    } catch (error) {
      console.error('The credential store could not be written:', errorText(error));
      return false;
    }
  }
}

export const secureStore = new SecureStore();
