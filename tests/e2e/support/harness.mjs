// What every journey needs: the addresses run.sh started the devbridge and
// the devcloud on, a headless Chromium, and small helpers to drive them.
import { after, before } from 'node:test';
import assert from 'node:assert/strict';
import { chromium } from 'playwright-core';

export const BRIDGE_URL = requiredEnv('E2E_BRIDGE_URL');
export const BRIDGE_TOKEN = requiredEnv('E2E_BRIDGE_TOKEN');
export const CLOUD_URL = requiredEnv('E2E_CLOUD_URL');
const CHROMIUM = process.env.E2E_CHROMIUM || '/usr/bin/chromium';

function requiredEnv(name) {
  const value = process.env[name];
  if (!value) throw new Error(`${name} is not set: run the journeys through tests/e2e/run.sh`);
  return value.replace(/\/+$/, '');
}

let browser = null;

// One browser per suite file; each journey gets its own context (fresh
// storage, fresh session memory).
export function useBrowser() {
  before(async () => {
    browser = await chromium.launch({
      executablePath: CHROMIUM,
      headless: true,
      args: [
        '--no-sandbox',
        '--disable-gpu',
        '--disable-quic',
        '--no-first-run',
        '--disable-background-networking',
        '--disable-component-update',
        '--disable-sync',
      ],
    });
  });
  after(async () => {
    await browser?.close();
  });
}

export async function newPage() {
  const context = await browser.newContext({ viewport: { width: 1400, height: 900 } });
  const page = await context.newPage();
  // Waits end as soon as their state is there; the limit only bounds a
  // journey that is stuck, and must not trip on a busy machine.
  page.setDefaultTimeout(30_000);
  const errors = [];
  page.on('pageerror', (error) => errors.push(error));
  page.pageErrors = errors;
  return page;
}

export async function closePage(page) {
  assert.deepEqual(page.pageErrors.map(String), [], 'the page threw');
  await page.context().close();
}

// ---- devcloud ------------------------------------------------------------------

export async function cloud(path, { method = 'POST', body } = {}) {
  const response = await fetch(CLOUD_URL + path, {
    method,
    headers: body === undefined ? {} : { 'Content-Type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const text = await response.text();
  return { status: response.status, body: text ? JSON.parse(text) : null, headers: response.headers };
}

export async function cloudRequests() {
  return (await cloud('/__test/requests', { method: 'GET' })).body.requests;
}

export async function registerAccount(email, password = 'correct horse', firstName = 'Ana', lastName = 'Tester') {
  const answer = await cloud('/api/v1/auth/register', {
    body: { email, password, firstName, lastName, publicKey: Buffer.alloc(32, 7).toString('base64') },
  });
  assert.equal(answer.status, 201, JSON.stringify(answer.body));
}

export async function cloudLogin(email, password = 'correct horse') {
  const answer = await cloud('/api/v1/auth/login', { body: { email, password } });
  assert.equal(answer.status, 200, JSON.stringify(answer.body));
  return answer.body;
}

// ---- devbridge --------------------------------------------------------------------

export async function bridge(path, { method = 'POST', body } = {}) {
  const response = await fetch(BRIDGE_URL + path, {
    method,
    headers: { 'x-bridge-token': BRIDGE_TOKEN, 'Content-Type': 'application/json' },
    body: method === 'GET' ? undefined : JSON.stringify(body ?? {}),
  });
  return response.json();
}

const CREDENTIALS = { service: 'Quillory', account: 'credentials:default_user' };

/** The credential map as the keychain item holds it, or null when there is none. */
export async function credentialMap() {
  const answer = await bridge('/invoke/get_credential', { body: CREDENTIALS });
  return 'ok' in answer ? JSON.parse(answer.ok) : null;
}

/**
 * A fresh start, as after a new launch of the program: no credential item
 * in the bridge's keychain, no deep link, nothing opened; an empty devcloud.
 */
export async function resetAll() {
  await bridge('/invoke/delete_credential', { body: CREDENTIALS });
  await bridge('/__bridge/reset');
  await cloud('/__test/reset');
}

let counter = 0;
export function uniqueEmail(prefix = 'user') {
  counter += 1;
  return `${prefix}.${process.pid}.${counter}@example.test`;
}

// ---- pages --------------------------------------------------------------------------

export async function signInWithPassword(page, email, password = 'correct horse') {
  await page.goto(BRIDGE_URL + '/');
  await page.getByRole('button', { name: 'Login with Email' }).click();
  await page.getByLabel('Email').fill(email);
  await page.getByLabel('Password').fill(password);
  await page.getByRole('button', { name: 'Login', exact: true }).click();
  await page.waitForURL(BRIDGE_URL + '/home');
  await page.getByTestId('header-user').getByText(email).waitFor();
}
