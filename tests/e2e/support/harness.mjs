// What every journey needs: the addresses run.sh started the devbridge and
// the devcloud on, a headless Chromium, and small helpers to drive them.
import { after, before } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { randomBytes } from 'node:crypto';
import { once } from 'node:events';
import { mkdir, mkdtemp, rm } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { createInterface } from 'node:readline';
import { chromium } from 'playwright-core';
import { checkScreen, installA11y, uncheckedA11y } from './a11y.mjs';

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

/**
 * How long any wait of a journey may last: waits end as soon as their state
 * is there, so the limit only bounds a journey that is stuck, and must not
 * trip on a busy machine.
 */
export const STUCK_MS = 30_000;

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
  // The journeys run in a network namespace with loopback only, where the
  // browser reports itself offline although the devcloud answers; the pages
  // see the computer online, as on a connected one. A journey that takes it
  // offline says so itself.
  await context.addInitScript(() => {
    Object.defineProperty(navigator, 'onLine', { configurable: true, get: () => true });
  });
  const page = await context.newPage();
  await installA11y(page);
  page.setDefaultTimeout(STUCK_MS);
  const errors = [];
  page.on('pageerror', (error) => errors.push(error));
  page.pageErrors = errors;
  const messages = [];
  page.on('console', (message) => {
    if (message.type() === 'error' || message.type() === 'warning') messages.push(`${message.type()}: ${message.text()}`);
  });
  page.consoleMessages = messages;
  const started = Date.now();
  const navigations = [];
  page.on('framenavigated', (frame) => {
    if (frame === page.mainFrame()) navigations.push(`${Date.now() - started} ms: ${frame.url()}`);
  });
  page.navigations = navigations;
  return page;
}

/** What a failed journey's page showed, for the test's output. */
async function describePage(page) {
  const lines = [`url: ${page.url()}`];
  for (const error of page.pageErrors ?? []) lines.push(`page error: ${error}`);
  for (const message of (page.consoleMessages ?? []).slice(-20)) lines.push(message);
  for (const navigation of page.navigations ?? []) lines.push(`navigated at ${navigation}`);
  try {
    const text = await page.locator('body').innerText({ timeout: 2_000 });
    lines.push(`page text: ${text.replace(/\s+/g, ' ').slice(0, 1_500)}`);
  } catch (error) {
    lines.push(`page text unreadable: ${error.message.split('\n')[0]}`);
  }
  return lines.join('\n');
}

export async function closePage(page) {
  assert.deepEqual(page.pageErrors.map(String), [], 'the page threw');
  assert.deepEqual(
    uncheckedA11y(page),
    [],
    'the journey acted in screens or dialogs that axe-core never checked: call checkScreen or checkDialog (support/a11y.mjs) while they are shown',
  );
  await page.context().close();
}

/**
 * Runs `body` and closes the page whatever happens, so that a failed journey
 * leaves no page behind to act in the next one: a finished journey's page
 * must not have thrown; a failed one prints what its page showed.
 */
export async function onPage(page, body) {
  let finished = false;
  try {
    await body(page);
    finished = true;
  } finally {
    if (finished) await closePage(page);
    else {
      console.error(`--- the page when the journey failed\n${await describePage(page)}`);
      await page.context().close();
    }
  }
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

export async function registerAccount(
  email,
  password = 'correct horse',
  firstName = 'Ana',
  lastName = 'Tester',
  publicKey = Buffer.alloc(32, 7).toString('base64'),
) {
  const answer = await cloud('/api/v1/auth/register', {
    body: { email, password, firstName, lastName, publicKey },
  });
  assert.equal(answer.status, 201, JSON.stringify(answer.body));
}

/** One user's sections (with suggestions and changes), shares and envelope, as the devcloud holds them. */
export async function cloudState(email) {
  const answer = await cloud(`/__test/state?email=${encodeURIComponent(email)}`, { method: 'GET' });
  assert.equal(answer.status, 200, JSON.stringify(answer.body));
  return answer.body;
}

export async function cloudLogin(email, password = 'correct horse') {
  const answer = await cloud('/api/v1/auth/login', { body: { email, password } });
  assert.equal(answer.status, 200, JSON.stringify(answer.body));
  return answer.body;
}

// ---- devbridge --------------------------------------------------------------------

async function callBridge(url, token, route, { method = 'POST', body } = {}) {
  const response = await fetch(url + route, {
    method,
    headers: { 'x-bridge-token': token, 'Content-Type': 'application/json' },
    body: method === 'GET' ? undefined : JSON.stringify(body ?? {}),
  });
  return response.json();
}

export function bridge(route, options) {
  return callBridge(BRIDGE_URL, BRIDGE_TOKEN, route, options);
}

/**
 * Another installation of the program: a devbridge of its own, with its own
 * data folder, keychain and identity key, serving the same pages on its own
 * origin (so its pages have their own local storage); `args` go to the
 * devbridge as well. `stop` ends it and removes its folder.
 */
export async function startBridge({ args = [] } = {}) {
  const bin = requiredEnv('E2E_BRIDGE_BIN');
  const pages = requiredEnv('E2E_PAGES');
  const folder = await mkdtemp(path.join(os.tmpdir(), 'quillory-e2e-'));
  await mkdir(path.join(folder, 'home'));
  await mkdir(path.join(folder, 'data'));
  const token = randomBytes(16).toString('hex');
  const child = spawn(
    bin,
    ['--port', '0', '--token', token, '--keystore', 'memory', '--pages', pages, '--cloud-port', new URL(CLOUD_URL).port, ...args],
    {
      env: { ...process.env, HOME: path.join(folder, 'home'), XDG_DATA_HOME: path.join(folder, 'data') },
      stdio: ['ignore', 'pipe', 'inherit'],
    },
  );
  const failed = new Promise((_, reject) => child.once('error', reject));
  failed.catch(() => {});
  let url = null;
  const lines = createInterface({ input: child.stdout });
  child.once('error', () => lines.close());
  for await (const line of lines) {
    const listening = /^quillory-devbridge listening on (\S+)/.exec(line);
    if (listening) url = listening[1];
    if (line.startsWith('pages from ')) break;
    if (line.startsWith('pages not served')) throw new Error(`the second devbridge serves no pages: ${line}`);
  }
  if (!url) {
    await Promise.race([failed, new Promise((resolve) => setTimeout(resolve, 0))]);
    throw new Error(`another devbridge did not start (exit code ${child.exitCode})`);
  }
  return {
    url,
    call: (route, options) => callBridge(url, token, route, options),
    async stop() {
      if (child.exitCode === null) {
        child.kill('SIGTERM');
        await once(child, 'exit');
      }
      await rm(folder, { recursive: true, force: true });
    },
  };
}

/**
 * Registers an account whose published key is the installation's own
 * identity key, as the registration page does (made on first use).
 */
export async function registerInstallation(call, email) {
  await call('/invoke/initialize_app');
  const key = await call('/invoke/get_public_key');
  assert.ok('ok' in key, JSON.stringify(key));
  await call('/invoke/initialize_app');
  await registerAccount(email, 'correct horse', email.split('.')[0], 'Tester', key.ok);
  return key.ok;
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

/** Signs in through the sign-in page's e-mail form and waits for the dashboard; axe checks both pages. */
export async function signInWithPassword(page, email, password = 'correct horse', base = BRIDGE_URL) {
  await page.goto(base + '/');
  await page.getByRole('button', { name: 'Login with Email' }).click();
  await page.getByLabel('Email').waitFor();
  await checkScreen(page, { once: true });
  await page.getByLabel('Email').fill(email);
  await page.getByLabel('Password').fill(password);
  await page.getByRole('button', { name: 'Login', exact: true }).click();
  await page.waitForURL(base + '/home');
  await page.getByTestId('header-user').getByText(email).waitFor();
  await showingView(page);
}

/** Waits until the home page's view has its heading, and checks the screen once. */
export async function showingView(page) {
  await page.locator('main h1').first().waitFor();
  await checkScreen(page, { once: true });
}

/** Shows the home page's view of that sidebar label and checks it once. */
export async function showView(page, label) {
  await pressSidebarButton(page, label);
  await showingView(page);
}

/**
 * Presses a button of the home page's sidebar, then takes the pointer off
 * the sidebar and waits until it has narrowed again: the sidebar widens
 * under the pointer and pushes the view aside, so a click aimed at the view
 * while it still narrows would land beside its target.
 */
export async function pressSidebarButton(page, label) {
  const sidebar = page.getByRole('navigation', { name: 'Sidebar' });
  await sidebar.getByRole('button', { name: label, exact: true }).click();
  const viewport = page.viewportSize() ?? { width: 1280, height: 720 };
  await page.mouse.move(viewport.width - 2, viewport.height - 2);
  await page.waitForFunction(() => {
    const nav = document.querySelector('nav[aria-label="Sidebar"]');
    return nav !== null && nav.getBoundingClientRect().width < 64;
  });
}

// ---- the native side through the devbridge -------------------------------------

/** Runs a command through the devbridge and answers its result (the call must succeed). */
export async function invoke(command, body = {}) {
  const answer = await bridge(`/invoke/${command}`, { body });
  assert.ok('ok' in answer, `${command}: ${JSON.stringify(answer)}`);
  return answer.ok;
}

/** Every stored file and top folder goes: a journey starts with an empty file store. */
export async function clearDocuments() {
  for (const file of await invoke('list_files_cmd')) await invoke('delete_file_cmd', { fileId: file.id });
  for (const folder of await invoke('list_folders_cmd')) {
    if (folder.parent_id === null) await invoke('delete_folder_cmd', { folderId: folder.id });
  }
}

/** Polls until `find` answers something, and answers it. */
export async function eventually(find, what, tries = 300) {
  for (let i = 0; i < tries; i += 1) {
    const found = await find();
    if (found) return found;
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  assert.fail(`never: ${what}`);
}

/**
 * Waits until the page's own timers of `ms` or less that were set before
 * this call have run, and the page has rendered what they changed: a check
 * that something did not happen after such a delay (a tour that must not
 * open by itself) then sees the page as that delay left it, however busy
 * the machine. A timer due later runs later; React renders an update made
 * in a timer from a task of its scheduler, posted on a message channel
 * before the one this waits for.
 */
export async function pageTimersPast(page, ms) {
  await page.evaluate(async (delay) => {
    await new Promise((resolve) => setTimeout(resolve, delay));
    await new Promise((resolve) => {
      const channel = new MessageChannel();
      channel.port1.onmessage = () => {
        channel.port1.close();
        resolve();
      };
      channel.port2.postMessage(null);
    });
  }, ms);
}

/** "yyyy-MM-dd" of the day `days` after today, in this machine's (and the browser's) time zone. */
export function dayFromToday(days) {
  const date = new Date();
  date.setDate(date.getDate() + days);
  return `${date.getFullYear()}-${String(date.getMonth() + 1).padStart(2, '0')}-${String(date.getDate()).padStart(2, '0')}`;
}
