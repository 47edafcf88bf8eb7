// From the click on "Login" to the dashboard's figures, in the browser
// against quillory-devbridge, the devcloud and the real native core, for a
// new user (an empty profile) and for a profile that fills every field and
// every list at 5 items. Run it with bench/web/run.sh; it prints, for each:
//
// - the figure: from the click on "Login" until the dashboard shows all of
//   its figures (the three completion cards, the storage figures and the
//   recent activity, none of them still loading), and where the time goes:
//   until the home page's address, until the completion cards, until the
//   storage figures, until the activity;
// - its floor: the same native calls and service requests made bare from the
//   sign-in page, each as soon as what it needs is there: the sign-in request,
//   one write of the tokens to the credential store, initialize_app,
//   load_profile_data and JSON.parse of its text, list_files_cmd, and the
//   activity request through the shell's HTTP facility (beside the native
//   calls), until the next animation frame (the figure ends at one too).
//
// Each figure is given as a ratio to its floor, measured in the same page
// just before it. This is a measurement, not a test: it fails only when it
// cannot measure.
import { before, describe, it } from 'node:test';
import { checkScreen } from '../../tests/e2e/support/a11y.mjs';
import { clearDocuments, BRIDGE_URL, CLOUD_URL, bridge, newPage, onPage, registerAccount, resetAll, uniqueEmail, useBrowser } from '../../tests/e2e/support/harness.mjs';
import { journey, storeText, TOUR_KEY } from '../../tests/e2e/support/editor.mjs';
import { fillWholeProfile, median, ms, report } from './common.mjs';

useBrowser();

const SIGN_INS = Number(process.env.BENCH_SIGN_INS ?? 15);
const PASSWORD = 'correct horse';

/** The bare calls and requests behind the dashboard's figures, from the page, in ms. */
const signInFloor = (page, email) =>
  page.evaluate(
    async ({ email, password, cloud }) => {
      const shell = window.__QUILLORY__;
      const start = performance.now();
      const login = await fetch(`${cloud}/api/v1/auth/login`, {
        method: 'POST',
        headers: { 'Content-Type': 'application/json', 'x-native-client': 'true' },
        body: JSON.stringify({ email, password }),
      });
      const { accessToken, refreshToken } = await login.json();
      const activity = shell.http
        .fetch(`${cloud}/api/v1/activity`, { method: 'GET', headers: { Authorization: `Bearer ${accessToken}`, 'x-native-client': 'true' } })
        .then((response) => response.json());
      // Another account of the credential store than the page's own, so that the page's sign-in finds its item as it left it.
      await shell.invoke('store_credential', {
        service: 'Quillory',
        account: 'credentials:benchmark_floor',
        password: JSON.stringify({ ql_access_token: accessToken, ql_refresh_token: refreshToken }),
      });
      await shell.invoke('initialize_app').catch(() => {});
      JSON.parse((await shell.invoke('load_profile_data')) || '{}');
      await shell.invoke('list_files_cmd', { folderId: null, limit: 1000 });
      await activity;
      await new Promise((resolve) => requestAnimationFrame(resolve));
      return performance.now() - start;
    },
    { email, password: PASSWORD, cloud: CLOUD_URL },
  );

/** Signs in by the click on "Login" and answers, in ms from it, when the home page and each of the dashboard's figures were there. */
async function timeSignIn(page) {
  const button = await page.getByRole('button', { name: 'Login', exact: true }).elementHandle();
  return page.evaluate(async (target) => {
    const start = performance.now();
    target.click();
    const at = {};
    const since = () => performance.now() - start;
    for (;;) {
      await new Promise((resolve) => requestAnimationFrame(resolve));
      if (at.home === undefined && location.pathname === '/home') at.home = since();
      const cards = [...document.querySelectorAll('[data-testid="completion-percent"]')];
      if (at.cards === undefined && cards.length === 3 && cards.every((card) => /^\d+%$/.test(card.textContent))) at.cards = since();
      const storage = document.querySelector('[role="region"][aria-label="Storage & Backup"]');
      if (at.storage === undefined && storage?.textContent.includes(' documents')) at.storage = since();
      const activity = document.querySelector('[role="region"][aria-label="Recent Activity"]');
      if (at.activity === undefined && activity && !activity.querySelector('[role="status"]')) at.activity = since();
      if (at.cards !== undefined && at.storage !== undefined && at.activity !== undefined) return { ...at, figures: since() };
      if (since() > 30_000) throw new Error(`the dashboard's figures did not all appear within 30 s: ${JSON.stringify(at)}`);
    }
  }, button);
}

/** The sign-in page of a fresh page (the guided tour counts as done), with the e-mail form filled in. */
async function signInPage(email) {
  const page = await newPage();
  await page.addInitScript((key) => localStorage.setItem(key, 'true'), TOUR_KEY);
  await page.goto(BRIDGE_URL + '/');
  // The pages of a benchmark are held to the journeys' accessibility rule too;
  // checked here, before anything is timed.
  await checkScreen(page, { once: true });
  await page.getByRole('button', { name: 'Login with Email' }).click();
  await page.getByLabel('Email').fill(email);
  await page.getByLabel('Password').fill(PASSWORD);
  return page;
}

/** Signs in `SIGN_INS` times with a new account each time, each beside its floor; answers the report lines. */
async function measure(name, storedText) {
  const runs = [];
  const floors = [];
  for (let i = 0; i < SIGN_INS; i += 1) {
    await resetAll();
    await storeText(storedText);
    const email = uniqueEmail('bench');
    await registerAccount(email, PASSWORD);
    await onPage(await signInPage(email), async (page) => {
      floors.push(await signInFloor(page, email));
      runs.push(await timeSignIn(page));
    });
  }
  await bridge('/invoke/delete_credential', { body: { service: 'Quillory', account: 'credentials:benchmark_floor' } });
  const stage = (key) => median(runs.map((run) => run[key]));
  return [
    report(`sign-in to the dashboard, ${name}`, runs.map((run) => run.figures), floors),
    `  where it goes (medians, from the click): home page ${ms(stage('home'))}, completion cards ${ms(stage('cards'))}, storage ${ms(stage('storage'))}, activity ${ms(stage('activity'))}`,
  ];
}

describe('dashboard benchmark', () => {
  before(async () => {
    // Makes the data folders (and fails while no identity key exists yet); the load makes the tables.
    await bridge('/invoke/initialize_app');
    await bridge('/invoke/load_profile_data');
    await clearDocuments();
  });

  it('measures the sign-in to the dashboard\'s figures for a new user and for a filled profile, each beside its floor', async () => {
    await resetAll();
    let filled = '';
    await journey({}, async (page) => {
      filled = JSON.stringify(await fillWholeProfile(page));
    });
    const lines = [...(await measure('new user', '{}')), ...(await measure('filled profile', filled))];
    console.log(`\n${lines.join('\n')}\n`);
  });
});
