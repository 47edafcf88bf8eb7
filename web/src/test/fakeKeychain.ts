// A stand-in for the native credential commands, with the failures a real
// keychain can show.
import type { InvokeFn } from '@/lib/native/bridge';
import { CREDENTIAL_NOT_FOUND_TEXT } from '@/lib/native/secureStore';

export class FakeKeychain {
  item: string | null = null;
  /** When set, get_credential fails with this text (a locked keyring, say). */
  readFailure: string | null = null;
  writeFails = false;
  calls: { command: string; args: Record<string, unknown> }[] = [];

  invoke: InvokeFn = (async (command: string, args: Record<string, unknown> = {}) => {
    this.calls.push({ command, args });
    await Promise.resolve();
    switch (command) {
      case 'get_credential':
        if (this.readFailure) throw this.readFailure;
        if (this.item === null) throw `Failed to retrieve credential: ${CREDENTIAL_NOT_FOUND_TEXT}`;
        return this.item;
      case 'store_credential':
        if (this.writeFails) throw 'Failed to store credential: the keyring is locked';
        this.item = String(args.password);
        return null;
      case 'delete_credential':
        if (this.writeFails) throw 'Failed to delete credential: the keyring is locked';
        if (this.item === null) throw `Failed to delete credential: ${CREDENTIAL_NOT_FOUND_TEXT}`;
        this.item = null;
        return null;
      default:
        throw `command ${command} not found`;
    }
  }) as InvokeFn;

  count(command: string): number {
    return this.calls.filter((c) => c.command === command).length;
  }

  map(): Record<string, string> | null {
    return this.item === null ? null : (JSON.parse(this.item) as Record<string, string>);
  }
}

export class MemoryStorage implements Storage {
  private readonly data = new Map<string, string>();
  get length() {
    return this.data.size;
  }
  clear() {
    this.data.clear();
  }
  getItem(key: string) {
    return this.data.has(key) ? (this.data.get(key) as string) : null;
  }
  key(index: number) {
    return [...this.data.keys()][index] ?? null;
  }
  removeItem(key: string) {
    this.data.delete(key);
  }
  setItem(key: string, value: string) {
    this.data.set(key, String(value));
  }
}
