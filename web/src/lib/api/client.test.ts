import { describe, expect, it } from 'vitest';
import { fakeDeps, json, MemoryTokens, type SeenRequest } from '@/test/fakeService';
import { ApiClient } from './client';
import { getErrorMessage } from './errors';

const VERIFY = '/api/v1/auth/verify';
const path = (r: SeenRequest) => new URL(r.url).pathname;

function tokens(access: string | null, refresh: string | null) {
  const store = new MemoryTokens();
  if (access !== null) store.values.set('ql_access_token', access);
  if (refresh !== null) store.values.set('ql_refresh_token', refresh);
  return store;
}

describe('ApiClient token rules', () => {
  it('waits for the stored access token before the first request', async () => {
    const store = tokens('a1', 'r1');
    let release: () => void = () => {};
    const gate = new Promise<void>((resolve) => (release = resolve));
    const slowStore = { ...store, get: async (key: string) => (await gate, store.get(key)), set: store.set.bind(store), setMany: store.setMany.bind(store), remove: store.remove.bind(store) };
    const { deps, seen } = fakeDeps(() => json(200, { user: {} }), { tokens: store });
    const client = new ApiClient({ ...deps, store: slowStore });
    const pending = client.request(VERIFY);
    release();
    await pending;
    expect(seen[0].headers.authorization).toBe('Bearer a1');
  });

  it('sends no Authorization without tokens and hands a 401 back without signing out', async () => {
    const { deps, seen, loads } = fakeDeps(() => json(401, { error: 'Unauthorized' }), { tokens: tokens(null, null) });
    const client = new ApiClient(deps);
    const response = await client.request(VERIFY);
    expect(response.status).toBe(401);
    expect(seen.map(path)).toEqual([VERIFY]);
    expect(seen[0].headers.authorization).toBeUndefined();
    expect(loads).toEqual([]);
  });

  it('refreshes once and retries once after a 401, keeping the new tokens', async () => {
    const store = tokens('expired', 'r1');
    const { deps, seen, loads } = fakeDeps((r) => {
      if (path(r) === '/api/v1/auth/refresh') return json(200, { accessToken: 'a2', refreshToken: 'r2' });
      return r.headers.authorization === 'Bearer a2' ? json(200, { user: { email: 'x@y.z' } }) : json(401, {});
    }, { tokens: store });
    const client = new ApiClient(deps);
    const response = await client.request(VERIFY);
    expect(response.status).toBe(200);
    expect(seen.map(path)).toEqual([VERIFY, '/api/v1/auth/refresh', VERIFY]);
    const refresh = seen[1];
    expect(refresh.method).toBe('POST');
    expect(refresh.headers['x-refresh-token']).toBe('r1');
    expect(refresh.headers['x-native-client']).toBe('true');
    expect(refresh.credentials).toBe('include');
    expect(store.values.get('ql_access_token')).toBe('a2');
    expect(store.values.get('ql_refresh_token')).toBe('r2');
    expect(loads).toEqual([]);
  });

  it('refreshes before the request when only a refresh token is stored', async () => {
    const { deps, seen } = fakeDeps((r) =>
      path(r) === '/api/v1/auth/refresh' ? json(200, { accessToken: 'a9' }) : json(200, {}),
      { tokens: tokens(null, 'r1') },
    );
    await new ApiClient(deps).request(VERIFY);
    expect(seen.map(path)).toEqual(['/api/v1/auth/refresh', VERIFY]);
    expect(seen[1].headers.authorization).toBe('Bearer a9');
  });

  it.each([
    ['the retry is 401 again', () => json(200, { accessToken: 'a2' })],
    ['the refresh fails', () => json(401, { error: 'Invalid refresh token' })],
  ])('signs out and goes to "/" when %s', async (_case, refreshAnswer) => {
    const store = tokens('a1', 'r1');
    store.values.set('biometric_refresh_token', 'kept');
    const { deps, seen, loads } = fakeDeps((r) => {
      if (path(r) === '/api/v1/auth/refresh') return refreshAnswer();
      if (path(r) === '/api/v1/auth/logout') return json(200, {});
      return json(401, {});
    }, { tokens: store });
    const response = await new ApiClient(deps).request(VERIFY);
    expect(response.status).toBe(401);
    expect(seen.some((r) => path(r) === '/api/v1/auth/logout')).toBe(true);
    expect(store.values.has('ql_access_token')).toBe(false);
    expect(store.values.has('ql_refresh_token')).toBe(false);
    expect(store.values.get('biometric_refresh_token')).toBe('kept');
    expect(loads).toEqual(['/']);
  });

  it('does not reload the sign-in page when already there', async () => {
    const { deps, loads } = fakeDeps((r) => (path(r) === '/api/v1/auth/refresh' ? json(500, {}) : json(401, {})), {
      tokens: tokens('a1', 'r1'),
      path: '/',
    });
    await new ApiClient(deps).request(VERIFY);
    expect(loads).toEqual([]);
  });

  it('uses the shell in the app window and the web view fetch elsewhere', async () => {
    const app = fakeDeps(() => json(200, {}), { inApp: true, tokens: tokens('a1', null) });
    await new ApiClient(app.deps).request(VERIFY, { headers: { authorization: 'Bearer caller' } });
    expect(app.seen[0].via).toBe('shell');
    expect(app.seen[0].headers['x-native-client']).toBe('true');
    expect(app.seen[0].headers.authorization).toBe('Bearer a1');

    const web = fakeDeps(() => json(200, {}), { inApp: false, tokens: tokens('a1', null) });
    await new ApiClient(web.deps).request(VERIFY);
    expect(web.seen[0].via).toBe('web');
    expect(web.seen[0].credentials).toBe('include');
    expect(web.seen[0].headers['x-native-client']).toBeUndefined();
  });

  it('keeps the old refresh token when a sign-in brings none', async () => {
    const store = tokens(null, 'old-r');
    const { deps, seen } = fakeDeps(() => json(200, { accessToken: 'a1', user: { email: 'u@x.y' } }), { tokens: store });
    const client = new ApiClient(deps);
    expect(await client.login('u@x.y', 'pw')).toEqual({ email: 'u@x.y' });
    expect(seen[0].headers['x-native-client']).toBe('true');
    expect(JSON.parse(seen[0].body as string)).toEqual({ email: 'u@x.y', password: 'pw' });
    expect(store.values.get('ql_access_token')).toBe('a1');
    expect(store.values.get('ql_refresh_token')).toBe('old-r');
  });

  it('fails a sign-in with "Login failed" whatever the service said', async () => {
    const { deps } = fakeDeps(() => json(401, { error: 'Invalid email or password' }));
    await expect(new ApiClient(deps).login('u@x.y', 'bad')).rejects.toThrow('Login failed');
  });

  it('forgets the tokens even when the sign-out request fails', async () => {
    const store = tokens('a1', 'r1');
    const { deps } = fakeDeps(() => Promise.reject(new TypeError('Failed to fetch')), { tokens: store });
    const client = new ApiClient(deps);
    await client.request(VERIFY).catch(() => {});
    await client.logout();
    expect(client.accessToken).toBeNull();
    expect(store.values.size).toBe(0);
  });

  it('does not let the first token read overwrite tokens set meanwhile', async () => {
    const store = tokens('stale', null);
    const { deps, seen } = fakeDeps(() => json(200, {}), { tokens: store });
    const client = new ApiClient(deps);
    await client.setTokens('fresh', 'r');
    await client.request(VERIFY);
    expect(seen[0].headers.authorization).toBe('Bearer fresh');
  });
});

describe('service errors', () => {
  it('shows the fixed text for a bare rejection', () => {
    expect(getErrorMessage('Failed to retrieve credential: locked')).toBe('An unexpected error occurred');
    expect(getErrorMessage(new Error('Login failed'))).toBe('Login failed');
  });
});
