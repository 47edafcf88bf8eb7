import { beforeEach, describe, expect, it } from 'vitest';
import { FakeKeychain, MemoryStorage } from '@/test/fakeKeychain';
import { SecureStore, SecureStorageUnreadableError } from './secureStore';

function appStore(keychain: FakeKeychain, storage: Storage = new MemoryStorage()) {
  return new SecureStore({ inApp: () => true, invoke: () => keychain.invoke, storage: () => storage });
}

describe('secureStore in the app window', () => {
  let keychain: FakeKeychain;
  beforeEach(() => {
    keychain = new FakeKeychain();
  });

  it('keeps every key in one item, written whole on each change', async () => {
    const store = appStore(keychain);
    expect(await store.set('ql_access_token', 'a1')).toBe(true);
    expect(await store.set('ql_refresh_token', 'r1')).toBe(true);
    expect(keychain.map()).toEqual({ ql_access_token: 'a1', ql_refresh_token: 'r1' });
    expect(keychain.calls[0].args).toMatchObject({ service: 'Quillory', account: 'credentials:default_user' });

    const reloaded = appStore(keychain);
    expect(await reloaded.get('ql_refresh_token')).toBe('r1');
  });

  it('keeps several keys with one write of the item', async () => {
    keychain.item = JSON.stringify({ ql_dek_checklist: 'k' });
    const store = appStore(keychain);
    expect(await store.setMany({ ql_access_token: 'a1', ql_refresh_token: 'r1' })).toBe(true);
    expect(keychain.count('store_credential')).toBe(1);
    expect(keychain.map()).toEqual({ ql_dek_checklist: 'k', ql_access_token: 'a1', ql_refresh_token: 'r1' });
  });

  it('shares one keychain read between concurrent first uses', async () => {
    keychain.item = JSON.stringify({ ql_access_token: 'a', ql_dek_checklist: 'k' });
    const store = appStore(keychain);
    const values = await Promise.all([store.get('ql_access_token'), store.get('ql_dek_checklist'), store.get('x')]);
    expect(values).toEqual(['a', 'k', null]);
    expect(keychain.count('get_credential')).toBe(1);
  });

  it('deletes the item when the last key is removed', async () => {
    keychain.item = JSON.stringify({ ql_access_token: 'a' });
    const storage = new MemoryStorage();
    storage.setItem('ql_access_token', 'old');
    const store = appStore(keychain, storage);
    await store.remove('ql_access_token');
    expect(keychain.item).toBeNull();
    expect(keychain.count('delete_credential')).toBe(1);
    expect(keychain.count('store_credential')).toBe(0);
    expect(storage.getItem('ql_access_token')).toBeNull();
    expect(await store.get('ql_access_token')).toBeNull();
  });

  it('replaces an item that holds no JSON with a map of just the new key', async () => {
    keychain.item = 'not json {';
    const store = appStore(keychain);
    expect(await store.get('ql_access_token')).toBeNull();
    await store.set('ql_refresh_token', 'r');
    expect(keychain.map()).toEqual({ ql_refresh_token: 'r' });
  });

  it('moves tokens of the older layout out of local storage only after the write succeeded', async () => {
    const storage = new MemoryStorage();
    storage.setItem('ql_access_token', 'legacy-a');
    storage.setItem('ql_refresh_token', 'legacy-r');

    keychain.writeFails = true;
    const failing = appStore(keychain, storage);
    expect(await failing.get('ql_access_token')).toBe('legacy-a');
    expect(storage.getItem('ql_access_token')).toBe('legacy-a');
    expect(storage.getItem('ql_refresh_token')).toBe('legacy-r');

    keychain.writeFails = false;
    const working = appStore(keychain, storage);
    expect(await working.get('ql_refresh_token')).toBe('legacy-r');
    expect(keychain.map()).toEqual({ ql_access_token: 'legacy-a', ql_refresh_token: 'legacy-r' });
    expect(storage.getItem('ql_access_token')).toBeNull();
    expect(storage.getItem('ql_refresh_token')).toBeNull();
  });

  it('keeps a value whose write failed in memory only, until the page reloads', async () => {
    keychain.item = JSON.stringify({ ql_refresh_token: 'r0' });
    keychain.writeFails = true;
    const storage = new MemoryStorage();
    const store = appStore(keychain, storage);
    expect(await store.set('ql_access_token', 'a1')).toBe(false);
    expect(await store.get('ql_access_token')).toBe('a1');
    expect(storage.length).toBe(0);
    expect(await appStore(keychain, storage).get('ql_access_token')).toBeNull();
  });

  it('never writes over an item it could not read, and reads it again later', async () => {
    keychain.item = JSON.stringify({ ql_access_token: 'a', ql_refresh_token: 'r', ql_dek_checklist: 'key' });
    keychain.readFailure = 'Failed to retrieve credential: Cannot autolaunch D-Bus without X11 $DISPLAY';
    const storage = new MemoryStorage();
    storage.setItem('ql_access_token', 'legacy');
    const store = appStore(keychain, storage);

    expect(await store.get('ql_access_token')).toBeNull();
    expect(await store.set('ql_access_token', 'new')).toBe(false);
    await store.remove('ql_refresh_token');
    await expect(store.getOrThrowIfUnreadable('ql_dek_checklist')).rejects.toBeInstanceOf(SecureStorageUnreadableError);
    expect(keychain.count('store_credential')).toBe(0);
    expect(keychain.count('delete_credential')).toBe(0);
    expect(keychain.map()).toEqual({ ql_access_token: 'a', ql_refresh_token: 'r', ql_dek_checklist: 'key' });
    expect(storage.getItem('ql_access_token')).toBe('legacy');

    // Values set meanwhile answer from memory; the item is read once it can be.
    expect(await store.get('ql_access_token')).toBe('new');
    keychain.readFailure = null;
    expect(await store.get('ql_dek_checklist')).toBe('key');
  });

  it('answers whether a removal reached the keychain', async () => {
    keychain.item = JSON.stringify({ ql_access_token: 'a', ql_dek_checklist: 'k' });
    const store = appStore(keychain);
    keychain.writeFails = true;
    expect(await store.remove('ql_dek_checklist')).toBe(false);
    expect(keychain.map()).toEqual({ ql_access_token: 'a', ql_dek_checklist: 'k' });

    keychain.writeFails = false;
    expect(await store.remove('ql_dek_checklist')).toBe(true);
    expect(keychain.map()).toEqual({ ql_access_token: 'a' });

    // The last key of an item that is already gone: nothing is left, which is what was asked.
    keychain.item = null;
    expect(await store.remove('ql_access_token')).toBe(true);

    keychain.item = JSON.stringify({ biometric_refresh_token: 'b' });
    keychain.readFailure = 'Failed to retrieve credential: the keyring is locked';
    expect(await appStore(keychain).remove('biometric_refresh_token')).toBe(false);
    expect(keychain.map()).toEqual({ biometric_refresh_token: 'b' });
  });

  // A change the keychain refuses, then a write it takes (a token refresh):
  // the biometric sign-in's token changes in memory only once the keychain
  // has taken the change, so that write keeps the keychain's token; other
  // keys change in memory at once, and that write carries the change.
  const REFUSED_CHANGES = [
    {
      name: 'a refused removal of the biometric token leaves it kept',
      key: 'biometric_refresh_token',
      change: (store: SecureStore) => store.remove('biometric_refresh_token'),
      remembered: 'b0',
      afterRefresh: { ql_access_token: 'a1', biometric_refresh_token: 'b0', ql_dek_checklist: 'k0' },
    },
    {
      name: 'a refused store of the biometric token leaves it out',
      key: 'biometric_refresh_token',
      change: (store: SecureStore) => store.set('biometric_refresh_token', 'b1'),
      remembered: 'b0',
      afterRefresh: { ql_access_token: 'a1', biometric_refresh_token: 'b0', ql_dek_checklist: 'k0' },
    },
    {
      name: 'a refused removal of another key forgets it at once',
      key: 'ql_dek_checklist',
      change: (store: SecureStore) => store.remove('ql_dek_checklist'),
      remembered: null,
      afterRefresh: { ql_access_token: 'a1', biometric_refresh_token: 'b0' },
    },
    {
      name: 'a refused store of another key keeps it in memory',
      key: 'ql_dek_checklist',
      change: (store: SecureStore) => store.set('ql_dek_checklist', 'k1'),
      remembered: 'k1',
      afterRefresh: { ql_access_token: 'a1', biometric_refresh_token: 'b0', ql_dek_checklist: 'k1' },
    },
  ];
  for (const refused of REFUSED_CHANGES) {
    it(refused.name, async () => {
      keychain.item = JSON.stringify({ ql_access_token: 'a0', biometric_refresh_token: 'b0', ql_dek_checklist: 'k0' });
      const store = appStore(keychain);
      expect(await store.get(refused.key)).toBe(refused.key === 'ql_dek_checklist' ? 'k0' : 'b0');
      keychain.writeFails = true;
      expect(await refused.change(store)).toBe(false);
      expect(await store.get(refused.key)).toBe(refused.remembered);

      keychain.writeFails = false;
      expect(await store.set('ql_access_token', 'a1')).toBe(true);
      expect(keychain.map()).toEqual(refused.afterRefresh);
      expect(await appStore(keychain).get('biometric_refresh_token')).toBe('b0');
    });
  }

  it('writes one change after another, each from the map as the one before left it', async () => {
    keychain.item = JSON.stringify({ ql_access_token: 'a0' });
    const store = appStore(keychain);
    await store.get('ql_access_token');
    const both = await Promise.all([store.set('biometric_refresh_token', 'b1'), store.setMany({ ql_access_token: 'a1', ql_refresh_token: 'r1' })]);
    expect(both).toEqual([true, true]);
    expect(keychain.map()).toEqual({ ql_access_token: 'a1', ql_refresh_token: 'r1', biometric_refresh_token: 'b1' });
    expect(await store.get('biometric_refresh_token')).toBe('b1');
  });

  it('treats only the fixed not-found text as a missing item', async () => {
    keychain.readFailure = 'Failed to retrieve credential: no matching item in the keychain';
    const store = appStore(keychain);
    await store.set('ql_access_token', 'a');
    expect(keychain.count('store_credential')).toBe(0);
  });
});

describe('secureStore outside the app window', () => {
  it('keeps secrets in memory only, never in local storage', async () => {
    const keychain = new FakeKeychain();
    const storage = new MemoryStorage();
    storage.setItem('ql_refresh_token', 'left-over');
    const deps = { inApp: () => false, invoke: () => keychain.invoke, storage: () => storage };
    const store = new SecureStore(deps);

    expect(await store.get('ql_refresh_token')).toBeNull();
    expect(await store.set('ql_access_token', 'a')).toBe(false);
    expect(await store.get('ql_access_token')).toBe('a');
    expect(storage.getItem('ql_access_token')).toBeNull();
    await store.remove('ql_access_token');
    expect(await store.get('ql_access_token')).toBeNull();
    expect(keychain.calls).toEqual([]);

    expect(await new SecureStore(deps).get('ql_access_token')).toBeNull();
  });
});
