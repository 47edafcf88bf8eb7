// What the profile editor's journeys share: the stored profile as the
// database holds it, a signed-in page, and the editor's own controls.
import assert from 'node:assert/strict';
import { checkDialog, checkScreen } from './a11y.mjs';
import {
  bridge,
  newPage,
  onPage,
  pressSidebarButton,
  registerAccount,
  showingView,
  signInWithPassword,
  STUCK_MS,
  uniqueEmail,
} from './harness.mjs';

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
export async function waitForStored(predicate, what) {
  const until = Date.now() + STUCK_MS;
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
  await pressSidebarButton(page, 'Information Profile');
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

/**
 * Waits until the guided tour's card shows the step of that title, placed
 * and faded in (until then it is not seen and takes no presses), checks it
 * and answers the card.
 */
export async function tourStep(page, title) {
  const card = page.getByTestId('guided-tour');
  await card.getByRole('heading', { name: title }).waitFor();
  const handle = await card.elementHandle();
  try {
    await page.waitForFunction((element) => {
      const style = getComputedStyle(element);
      return style.opacity === '1' && style.pointerEvents !== 'none';
    }, handle);
  } finally {
    await handle.dispose();
  }
  await checkDialog(page, title);
  return card;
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

/**
 * Fills every field inside `scope` (the editor's form, or one panel of it)
 * as a person would: every count at `count`, every answer that shows a
 * group (its `showing` value, else "yes"), the lists without a count grown
 * by pressing each add button named in `adds` that often, then a value in
 * every control: "<key> text", a number, the last choice of a drop-down, a
 * date.
 */
export async function fillControls(scope, { count = 5, showing = {}, adds = {} } = {}) {
  await scope.evaluate(
    async (form, [items, showing, adds]) => {
      const turn = () => new Promise((resolve) => setTimeout(resolve, 0));
      const setValue = (control, value) => {
        Object.getOwnPropertyDescriptor(Object.getPrototypeOf(control), 'value').set.call(control, value);
        control.dispatchEvent(new Event('input', { bubbles: true }));
        control.dispatchEvent(new Event('change', { bubbles: true }));
      };
      const isCount = (name) => /(\.count|Count)$/.test(name);
      for (let round = 0; round < 10; round += 1) {
        let changed = false;
        for (const select of form.querySelectorAll('select')) {
          if (isCount(select.name) && select.value !== String(items)) {
            setValue(select, String(items));
            changed = true;
          }
        }
        for (const radio of form.querySelectorAll('input[type="radio"]')) {
          if (radio.value === (showing[radio.name] ?? 'yes') && !radio.checked) {
            radio.click();
            changed = true;
          }
        }
        await turn();
        await turn();
        if (!changed) break;
      }
      for (const button of [...form.querySelectorAll('button')]) {
        for (let i = 0; i < (adds[button.textContent.trim()] ?? 0); i += 1) {
          button.click();
          await turn();
        }
      }
      await turn();
      for (const control of form.querySelectorAll('input, textarea, select')) {
        if (control.type === 'radio' || control.type === 'file' || isCount(control.name)) continue;
        if (control.type === 'hidden') setValue(control, '05/03/1980');
        else if (control.tagName === 'SELECT') setValue(control, control.options[control.options.length - 1].value);
        else if (control.type === 'number') setValue(control, '125000');
        else setValue(control, `${control.name} text`);
      }
    },
    [count, showing, adds],
  );
}

/** What the named controls inside `scope` show: each name with its value (a radio group's checked value). */
export async function shownValues(scope) {
  return scope.evaluate((root) => {
    const values = {};
    for (const control of root.querySelectorAll('input, textarea, select')) {
      if (!control.name || ['file', 'button', 'submit', 'reset'].includes(control.type)) continue;
      if (control.type === 'radio') {
        if (control.checked) values[control.name] = control.value;
      } else if (control.type === 'checkbox') {
        values[control.name] = control.checked;
      } else if (control.value !== '') {
        values[control.name] = control.value;
      }
    }
    return values;
  });
}
