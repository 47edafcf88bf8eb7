// The profile editor's speed in the browser, against quillory-devbridge and
// the real native core, with every panel and a profile that fills every
// field and every list at 5 items. Run it with bench/web/run.sh; it prints:
//
// - opening: from the click on "Information Profile" until every stored
//   key has its control on the page (the controls rendered), and until every
//   control shows its stored value (the values in place); floor: a bare
//   load_profile_data and JSON.parse of its text from the page;
// - keystroke to stored: from the key press in a field until the autosave's
//   save_profile_data has answered, less the autosave's 500 ms wait; floor:
//   a bare save_profile_data of the same text from the page.
//
// Each figure is given as a ratio to its floor, measured in the same run and
// interleaved with it. This is a measurement, not a test: it fails only when
// it cannot measure.
import { before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { fillControls, journey, leaveEditor, openEditor, storedProfile, waitForStored } from '../../tests/e2e/support/editor.mjs';
import { bridge, resetAll, useBrowser } from '../../tests/e2e/support/harness.mjs';

useBrowser();

const OPENINGS = Number(process.env.BENCH_OPENINGS ?? 15);
const KEYSTROKES = Number(process.env.BENCH_KEYSTROKES ?? 25);
const AUTOSAVE_DELAY_MS = 500;

/** Records, in the page, when each save_profile_data request of the page was answered. */
async function recordSaves(page) {
  await page.addInitScript(() => {
    const original = window.fetch.bind(window);
    window.__saves = [];
    window.fetch = async (input, init) => {
      const response = await original(input, init);
      const url = typeof input === 'string' ? input : input.url;
      if (url.endsWith('/invoke/save_profile_data')) window.__saves.push({ answeredAt: performance.now(), body: init?.body });
      return response;
    };
    window.__keyDownAt = 0;
    window.addEventListener('keydown', () => (window.__keyDownAt = performance.now()), { capture: true });
  });
}

/**
 * Fills every field of every panel as a person would: every count at 5,
 * every answer that shows a group, 5 items in every list without a count,
 * then a value in every control.
 */
function fillEverything(page) {
  return fillControls(page.getByTestId('profile-form'), {
    count: 5,
    showing: { 'finalWishes.bodyDispositionPreference': 'burial', 'finalWishes.flowersAndDonations': 'both' },
    // The lists without a count: advisers start with one, real estate with one once answered.
    adds: { '+ Add Another Advisor': 4, 'Add Message': 5, 'Add Another Property': 4, '+ Add Account': 5, '+ Add Asset': 5, '+ Add Liability': 5 },
  });
}

/** Opens the editor and answers, in ms from the click, when the controls and when the values were in place. */
async function timeOpening(page, stored) {
  const button = await page.getByRole('button', { name: 'Information Profile' }).elementHandle();
  const times = await page.evaluate(
    async ({ button: target, profile }) => {
      const keys = Object.keys(profile).filter((key) => !key.startsWith('_'));
      const start = performance.now();
      target.click();
      let controlsAt = null;
      for (;;) {
        await new Promise((resolve) => requestAnimationFrame(resolve));
        const form = document.querySelector('[data-testid="profile-form"]');
        if (!form) continue;
        const byName = new Map();
        for (const control of form.querySelectorAll('input, textarea, select')) {
          if (!control.name) continue;
          if (control.type === 'radio') {
            if (!byName.has(control.name)) byName.set(control.name, null);
            if (control.checked) byName.set(control.name, control.value);
          } else if (!byName.has(control.name)) byName.set(control.name, control.value);
        }
        if (controlsAt === null && keys.every((key) => byName.has(key))) controlsAt = performance.now() - start;
        if (controlsAt !== null && keys.every((key) => byName.get(key) === profile[key])) {
          return { controls: controlsAt, values: performance.now() - start };
        }
        if (performance.now() - start > 30_000) throw new Error('the stored values did not all appear within 30 s');
      }
    },
    { button, profile: stored },
  );
  await page.getByText('Loading your profile').waitFor({ state: 'detached' });
  return times;
}

/** A bare load_profile_data and JSON.parse from the page, in ms. */
const loadFloor = (page) =>
  page.evaluate(async () => {
    const start = performance.now();
    JSON.parse(await window.__QUILLORY__.invoke('load_profile_data'));
    return performance.now() - start;
  });

/** A bare save_profile_data of the text the autosave last sent, in ms. */
const saveFloor = (page) =>
  page.evaluate(async () => {
    const { profileJson } = JSON.parse(window.__saves[window.__saves.length - 1].body);
    const start = performance.now();
    await window.__QUILLORY__.invoke('save_profile_data', { profileJson });
    return performance.now() - start;
  });

/** One key pressed in the focused field, until the autosave's save has answered, less its 500 ms wait. */
async function timeKeystroke(page, key) {
  const before = await page.evaluate(() => window.__saves.length);
  await page.keyboard.press(key);
  await page.waitForFunction((count) => window.__saves.length > count, before);
  return page.evaluate((delay) => window.__saves[window.__saves.length - 1].answeredAt - window.__keyDownAt - delay, AUTOSAVE_DELAY_MS);
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

const ms = (value) => `${value.toFixed(1)} ms`;

function report(name, figures, floors) {
  const figure = median(figures);
  const floor = median(floors);
  return `${name.padEnd(36)} median ${ms(figure).padStart(10)}   floor ${ms(floor).padStart(9)}   ratio ${(figure / floor).toFixed(2)}   (min ${ms(Math.min(...figures))}, floor min ${ms(Math.min(...floors))}, n=${figures.length})`;
}

describe('profile editor benchmark', () => {
  before(() => bridge('/invoke/initialize_app'));

  it('measures opening the editor and a keystroke to stored, each beside its floor', async () => {
    await resetAll();
    await journey({ beforeSignIn: recordSaves }, async (page) => {
      await openEditor(page);
      await fillEverything(page);
      // The values are saved 500 ms after the last of them; filling ~1,800 fields takes a while on a busy machine.
      await waitForStored(
        (profile) =>
          profile['estatePlanning.trusts.4.liabilities.4.value'] === '125000' &&
          profile['finalWishes.familyHeirloomsAndMementos'] === 'finalWishes.familyHeirloomsAndMementos text',
        'held every field',
        60_000,
      );
      await leaveEditor(page);
      const stored = await storedProfile();
      const keys = Object.keys(stored).filter((key) => !key.startsWith('_'));
      const lists = ['personal.emergency', 'assets.bank', 'advisors', 'finalWishes.messages', 'estatePlanning.trusts', 'healthcare.medications'];
      for (const list of lists) assert.ok(keys.some((key) => key.startsWith(`${list}.4.`)), `${list} holds 5 items`);
      const bytes = Buffer.byteLength(JSON.stringify(stored));

      const controls = [];
      const values = [];
      const loadFloors = [];
      for (let i = 0; i < OPENINGS; i += 1) {
        loadFloors.push(await loadFloor(page));
        const times = await timeOpening(page, stored);
        controls.push(times.controls);
        values.push(times.values);
        await leaveEditor(page);
      }

      await openEditor(page);
      const field = page.locator('[name="personal.placeOfBirth"]');
      await field.click();
      const keystrokes = [];
      const saveFloors = [];
      for (let i = 0; i < KEYSTROKES; i += 1) {
        keystrokes.push(await timeKeystroke(page, i % 2 ? 'Backspace' : 'x'));
        saveFloors.push(await saveFloor(page));
      }
      await leaveEditor(page);

      const lines = [
        `profile: ${keys.length} keys, ${(bytes / 1024).toFixed(0)} KiB of JSON`,
        report('opening: controls rendered', controls, loadFloors),
        report('opening: values in place', values, loadFloors),
        report('keystroke to stored (less 500 ms)', keystrokes, saveFloors),
      ];
      console.log(`\n${lines.join('\n')}\n`);
    });
  });
});
