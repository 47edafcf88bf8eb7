// What the profile editor's journeys share: the stored profile as the
// database holds it, a signed-in page, and the editor's own controls.
import assert from 'node:assert/strict';
import { checkScreen } from './a11y.mjs';
import { bridge, newPage, onPage, registerAccount, showingView, signInWithPassword, uniqueEmail } from './harness.mjs';

export const TOUR_KEY = 'profile-tour-completed';
export const STORAGE_MODE_KEY = 'qlr_storage_mode';

/** The stored profile text, as the database holds it. */
export async function storedText() {
  const answer = await bridge('/invoke/load_profile_data');
  assert.ok('ok' in answer, JSON.stringify(answer));
  return answer.ok;
}

/** The stored profile as an object ({} when none is stored). */
export async function storedProfile() {
  const text = await storedText();
  return text ? JSON.parse(text) : {};
}

export async function storeText(text) {
  const answer = await bridge('/invoke/save_profile_data', { body: { profileJson: text } });
  assert.ok('ok' in answer, JSON.stringify(answer));
}

/** Waits until the stored profile satisfies the predicate (the autosave runs 500 ms after an edit). */
export async function waitForStored(predicate, what, timeoutMs = 10_000) {
  const until = Date.now() + timeoutMs;
  while (Date.now() < until) {
    if (predicate(await storedProfile())) return;
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  assert.fail(`the stored profile never ${what}: ${await storedText()}`);
}

/** A signed-in page; unless `tour` is set, the guided tour counts as done. */
export async function signedInPage(options) {
  return (await signedInAccount(options)).page;
}

/**
 * A new account signed in on a fresh page, and its email: the guided tour
 * counts as done unless `tour`; `cloudMode` chooses cloud storage;
 * `beforeSignIn` prepares the page (a fake clock) before it first loads.
 */
export async function signedInAccount({ prefix = 'editor', tour = false, cloudMode = false, beforeSignIn } = {}) {
  const email = uniqueEmail(prefix);
  await registerAccount(email);
  const page = await newPage();
  await page.addInitScript(
    ([tourKey, tourDone, modeKey, cloud]) => {
      if (tourDone) localStorage.setItem(tourKey, 'true');
      if (cloud) localStorage.setItem(modeKey, 'cloud');
    },
    [TOUR_KEY, !tour, STORAGE_MODE_KEY, cloudMode],
  );
  await beforeSignIn?.(page);
  await signInWithPassword(page, email);
  return { page, email };
}

/** Runs a journey on a signed-in page and closes it whatever happens (no editor left to autosave into the next one). */
export async function journey(options, body) {
  await onPage(await signedInPage(options), body);
}

export async function openEditor(page) {
  await page.getByRole('button', { name: 'Information Profile' }).click();
  page.navigations?.push(`clicked "Information Profile"`);
  await page.getByRole('navigation', { name: 'Profile sections' }).waitFor();
  await page.getByText('Loading your profile').waitFor({ state: 'detached' });
  await checkScreen(page, { once: true });
}

export async function leaveEditor(page) {
  await page.getByRole('button', { name: 'Dashboard', exact: true }).click();
  await page.getByRole('navigation', { name: 'Profile sections' }).waitFor({ state: 'detached' });
  await showingView(page);
}

/** Chooses an option of a pick list (a part of a date) by pointer. */
export async function pick(scope, list, option) {
  await scope.getByRole('combobox', { name: list }).click();
  await scope.getByRole('listbox', { name: list }).getByRole('option', { name: option, exact: true }).click();
}

/** Shows the editor view of that sidebar label and answers its panel. */
export async function showPanel(page, label, view) {
  await page.getByRole('navigation', { name: 'Profile sections' }).getByRole('button', { name: label, exact: true }).click();
  const panel = page.locator(`section[data-panel="${view}"]`);
  await panel.waitFor({ state: 'visible' });
  await checkScreen(page, { once: true });
  return panel;
}
