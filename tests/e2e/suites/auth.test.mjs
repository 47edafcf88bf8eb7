// Sign-in journeys: registration, password sign-in, the token refresh after
// a 401, sign-out, and the browser sign-in that ends in a quillory:// link.
import { beforeEach, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import {
  BRIDGE_URL,
  CLOUD_URL,
  bridge,
  closePage,
  cloud,
  cloudLogin,
  cloudRequests,
  credentialMap,
  eventually,
  newPage,
  onPage,
  registerAccount,
  resetAll,
  showView,
  showingView,
  signInWithPassword,
  uniqueEmail,
  useBrowser,
} from '../support/harness.mjs';
import { checkScreen } from '../support/a11y.mjs';

useBrowser();

/**
 * The refused requests that no later answered request of the same method
 * and path stands in for: a retry is sent after its refusal was answered,
 * and stands for one refusal only.
 */
function unretried(refused, retries) {
  const left = [...refused].sort((a, b) => a.answeredAt - b.answeredAt);
  for (const retry of [...retries].filter((r) => r.status !== null && r.status !== 401).sort((a, b) => a.at - b.at)) {
    const index = left.findIndex((r) => r.method === retry.method && r.path === retry.path && r.answeredAt <= retry.at);
    if (index >= 0) left.splice(index, 1);
  }
  return left;
}

describe('sign-in', () => {
  beforeEach(resetAll);

  it('registers an account with the identity key and lands on the home page', async () => {
    const page = await newPage();
    const email = uniqueEmail('new');
    await page.goto(BRIDGE_URL + '/auth/register');
    await page.getByRole('button', { name: 'Sign up with Email' }).click();
    await checkScreen(page);
    await page.getByLabel('First Name').fill('Rua');
    await page.getByLabel('Last Name').fill('Ngata');
    await page.getByLabel('Email').fill(email);
    await page.getByLabel('Password', { exact: true }).fill('s3cret-pass');
    await page.getByLabel('Confirm Password').fill('different');
    await page.getByRole('button', { name: 'Create account' }).click();
    await page.getByText('Passwords do not match').waitFor();
    await checkScreen(page);
    assert.equal((await cloudRequests()).filter((r) => r.path === '/api/v1/auth/register').length, 0);

    await page.getByLabel('Confirm Password').fill('s3cret-pass');
    await page.getByRole('button', { name: 'Create account' }).click();
    await page.waitForURL(BRIDGE_URL + '/home');
    await page.getByTestId('header-user').getByText(email).waitFor();

    // The account carries this computer's Ed25519 identity key.
    const published = await cloud(`/api/v1/users/public-key/${encodeURIComponent(email)}`, { method: 'GET' });
    const native = await bridge('/invoke/get_public_key', { body: {} });
    assert.equal(published.body.publicKey, native.ok);
    assert.equal(Buffer.from(native.ok, 'base64').length, 32);
    // The tokens live in the credential map only, never in local storage.
    const map = await credentialMap();
    assert.ok(map.ql_access_token && map.ql_refresh_token);
    const stored = await page.evaluate(() => Object.keys(localStorage));
    assert.ok(!stored.some((key) => key.includes('token')), `local storage holds ${stored}`);
    await closePage(page);
  });

  it('signs in with a password, and shows the failure of a wrong one', async () => {
    const email = uniqueEmail('pw');
    await registerAccount(email);
    const page = await newPage();
    await page.goto(BRIDGE_URL + '/');
    await page.getByRole('button', { name: 'Login with Email' }).click();
    await page.getByLabel('Email').fill(email);
    await page.getByLabel('Password').fill('wrong password');
    await page.getByRole('button', { name: 'Login', exact: true }).click();
    await page.getByRole('alert').getByText('Login failed').waitFor();
    await checkScreen(page);

    await signInWithPassword(page, email);
    const login = (await cloudRequests()).filter((r) => r.path === '/api/v1/auth/login').at(-1);
    assert.equal(login.nativeClient, 'true');
    await closePage(page);
  });

  it('refreshes the access token after a 401 and retries the request', async () => {
    const email = uniqueEmail('refresh');
    await registerAccount(email);
    const page = await newPage();
    const inFlight = new Set();
    page.on('request', (request) => inFlight.add(request));
    for (const event of ['requestfinished', 'requestfailed']) page.on(event, (request) => inFlight.delete(request));
    await onPage(page, async () => {
      await signInWithPassword(page, email);
      // The home page's first requests are answered before the tokens expire:
      // one that the reload cut short could not be sent again.
      await eventually(() => inFlight.size === 0, 'the home page had no request in flight');
      const before = await credentialMap();
      const oldBearer = `Bearer ${before.ql_access_token}`;
      const carriesNewToken = (request) => request.authorization !== null && request.authorization !== oldBearer;

      await cloud('/__test/expire-access-tokens', { body: { email } });
      const seenBefore = (await cloudRequests()).length;
      await page.reload();
      await page.getByTestId('header-user').getByText(email).waitFor();
      assert.equal(page.url(), BRIDGE_URL + '/home');

      // The reloaded page sends several requests at once; whichever meet the
      // 401 first, each refused one refreshes and is sent again, answered,
      // with a new token.
      const { requests, refused } = await eventually(async () => {
        const requests = (await cloudRequests()).slice(seenBefore);
        const refused = requests.filter((r) => r.authorization === oldBearer && r.status === 401);
        const refreshing = requests.some((r) => r.path === '/api/v1/auth/refresh' && r.status === null);
        if (refused.length === 0 || refreshing) return null;
        return unretried(refused, requests.filter(carriesNewToken)).length === 0 ? { requests, refused } : null;
      }, 'the old token was refused, and every request refused with it was sent again with a new one and answered');
      for (const request of refused) assert.equal(request.nativeClient, 'true', 'requests in the app window carry x-native-client');
      const refreshes = requests.filter((r) => r.path === '/api/v1/auth/refresh');
      assert.ok(refreshes.length >= 1);
      for (const refresh of refreshes) {
        assert.equal(refresh.refreshToken, before.ql_refresh_token);
        assert.equal(refresh.status, 200);
      }
      const after = await credentialMap();
      assert.notEqual(after.ql_access_token, before.ql_access_token);
      assert.equal(after.ql_refresh_token, before.ql_refresh_token);

      // What the person does next goes out with the new token: the family
      // group is asked for only when its tab opens.
      await showView(page, 'Settings');
      await page.getByRole('tab', { name: 'Family' }).click();
      await page.getByText('You are not part of a family group yet.', { exact: false }).waitFor();
      await checkScreen(page);
      const family = (await cloudRequests()).filter((r) => r.path === '/api/v1/family');
      assert.ok(family.length >= 1);
      for (const request of family) {
        assert.ok(carriesNewToken(request), `the family group was asked for with ${request.authorization}`);
        assert.notEqual(request.status, 401);
      }
    });
  });

  it('signs out when the refresh token is refused too', async () => {
    const email = uniqueEmail('revoked');
    await registerAccount(email);
    const page = await newPage();
    await signInWithPassword(page, email);
    await cloud('/__test/expire-access-tokens', { body: { email } });
    await cloud('/__test/revoke-refresh-tokens', { body: { email } });
    await page.reload();
    await page.waitForURL(BRIDGE_URL + '/');
    await page.getByText('Welcome back').waitFor();
    assert.equal(await credentialMap(), null);
    await closePage(page);
  });

  it('signs out from the account menu and forgets the tokens', async () => {
    const email = uniqueEmail('out');
    await registerAccount(email);
    const page = await newPage();
    await signInWithPassword(page, email);
    await page.getByRole('button', { name: 'Account' }).click();
    await page.getByRole('menuitem', { name: 'Sign out' }).click();
    await page.waitForURL(BRIDGE_URL + '/');
    await page.getByText('Welcome back').waitFor();
    assert.equal(await credentialMap(), null);
    assert.ok((await cloudRequests()).some((r) => r.path === '/api/v1/auth/logout'));

    await page.goto(BRIDGE_URL + '/home');
    await page.waitForURL(BRIDGE_URL + '/');
    await closePage(page);
  });

  it('finishes a browser sign-in from the deep link, once per run', async () => {
    const email = uniqueEmail('deep');
    await registerAccount(email);
    const { accessToken, refreshToken } = await cloudLogin(email);
    const page = await newPage();
    await page.goto(BRIDGE_URL + '/');
    await page.getByText('Welcome back').waitFor();
    // The token is delivered with the "#" form and with a "/" in front of it.
    const link = `quillory://auth/callback#accessToken=${encodeURIComponent(accessToken)}&refreshToken=${encodeURIComponent(refreshToken)}`;
    await page.evaluate((url) => window.__QUILLORY_DEVBRIDGE__.openDeepLink(url), link);
    await page.waitForURL(BRIDGE_URL + '/home');
    await page.getByTestId('header-user').getByText(email).waitFor();
    await showingView(page);
    const map = await credentialMap();
    assert.equal(map.ql_access_token, accessToken);
    assert.equal(map.ql_refresh_token, refreshToken);

    // After signing out, a new page load finds the same link in the
    // deep-link query and must not sign in with it again.
    await page.getByRole('button', { name: 'Account' }).click();
    await page.getByRole('menuitem', { name: 'Sign out' }).click();
    await page.waitForURL(BRIDGE_URL + '/');
    const current = await bridge('/invoke/plugin%3Adeep-link%7Cget_current', { body: {} });
    assert.deepEqual(current.ok, [link]);
    await page.reload();
    await page.getByText('Welcome back').waitFor();
    await page.waitForTimeout(500);
    assert.equal(page.url(), BRIDGE_URL + '/');
    assert.equal(await credentialMap(), null);
    await closePage(page);
  });

  it('opens a provider sign-in in the browser and signs in from the link it ends with', async () => {
    const page = await newPage();
    await page.goto(BRIDGE_URL + '/');
    await page.getByText('Welcome back').waitFor();
    await checkScreen(page);
    await page.getByRole('button', { name: 'Login with Apple' }).click();
    await page.getByText('Redirecting...').waitFor();
    assert.equal(await page.getByRole('button', { name: 'Login with Google' }).isDisabled(), true);
    const opened = await page.evaluate(() => window.__QUILLORY_DEVBRIDGE__.opened());
    const start = opened.at(-1);
    assert.match(start, new RegExp(`^${CLOUD_URL.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')}/api/v1/auth/apple\\?source=`));

    // What the system browser would do: follow the service to the link.
    const answer = await fetch(start, { redirect: 'manual' });
    assert.equal(answer.status, 302);
    const link = answer.headers.get('location');
    assert.match(link, /^quillory:\/\/auth\/callback\?accessToken=/);
    await page.evaluate((url) => window.__QUILLORY_DEVBRIDGE__.openDeepLink(url), link);
    await page.waitForURL(BRIDGE_URL + '/home');
    await page.getByTestId('header-user').getByText('apple.user@devcloud.test').waitFor();
    await closePage(page);
  });

  it('shows a toast for a deep link without tokens', async () => {
    const page = await newPage();
    await page.goto(BRIDGE_URL + '/');
    await page.getByText('Welcome back').waitFor();
    await page.evaluate(() => window.__QUILLORY_DEVBRIDGE__.openDeepLink('quillory://auth/callback?state=x'));
    await page.getByText('OAuth login failed: Missing tokens. Please try again.').waitFor();
    await closePage(page);
  });
});
