import { afterEach, describe, expect, it, vi } from 'vitest';
import { CommandBridge, installBridge, nativeBridge, NeutralBridge } from '@/lib/native/bridge';
import type { InvokeFn } from '@/lib/native/commands';
import { loadProfileResult, PROFILE_NOT_JSON, PROFILE_NOT_OBJECT, saveProfileData } from './profileStore';

const page = installBridge(nativeBridge());
afterEach(() => {
  installBridge(page);
});

describe('the stored profile', () => {
  it('reads as none, and saves nothing, outside the app window', async () => {
    installBridge(new NeutralBridge());
    expect(await saveProfileData({ a: 1 })).toBeUndefined();
    expect(await loadProfileResult()).toEqual({ ok: true, profile: null });
  });

  it.each([
    ['no profile yet', () => null, { ok: true, profile: null }],
    ['the empty text', () => '', { ok: true, profile: null }],
    ['a profile', () => '{"will":"yes"}', { ok: true, profile: { will: 'yes' } }],
    ['a failed command', () => Promise.reject('file is not a database'), { ok: false, error: 'file is not a database' }],
    ['text that is not JSON', () => '{oops', { ok: false, error: PROFILE_NOT_JSON }],
    ['JSON that is not an object', () => '[1,2]', { ok: false, error: PROFILE_NOT_OBJECT }],
    ['a JSON text', () => '"text"', { ok: false, error: PROFILE_NOT_OBJECT }],
  ])('tells a failed load from an empty profile: %s', async (_case, reply, expected) => {
    installBridge(new CommandBridge('app-window', vi.fn(async () => reply()) as unknown as InvokeFn));
    expect(await loadProfileResult()).toEqual(expected);
  });
});
