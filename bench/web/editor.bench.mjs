// The profile editor's speed in the browser, against quillory-devbridge and
// the real native core, with every panel and a profile that fills every
// field and every list at 5 items. Run it with bench/web/run.sh; it prints:
//
// - opening: from the click on "Information Profile" until every stored
//   key has its control on the page (the controls rendered), until every
//   control shows its stored value (the values in place), and until the
//   editor counts as loaded (its loading overlay gone); floor: the work no
//   editor can avoid, in the same page: a bare load_profile_data, JSON.parse
//   of its text, and as many controls as the editor shows made in plain DOM
//   with the stored values, until the next animation frame (the figures end
//   at an animation frame too). Where the opening's time goes is read from
//   the editor's own performance marks: until the profile was read, the
//   panels' render, placing the values that the panels do not show by
//   themselves, the verification, and the rest (waiting for the panels to
//   settle, the overlay's removal);
// - keystroke to stored: from the key press in a field until the autosave's
//   save_profile_data has answered, less the autosave's 500 ms wait; floor:
//   a bare save_profile_data of the same text from the page.
//
// Each figure is given as a ratio to its floor, measured in the same run and
// interleaved with it. This is a measurement, not a test: it fails only when
// it cannot measure.
import { before, describe, it } from 'node:test';
import { journey, leaveEditor, openEditor } from '../../tests/e2e/support/editor.mjs';
import { bridge, resetAll, useBrowser } from '../../tests/e2e/support/harness.mjs';
import { fillWholeProfile, median, ms, report } from './common.mjs';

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
 * Opens the editor and answers, in ms from the click, when the controls,
 * the values and the loaded editor were there, and the stages of the
 * opening from the editor's performance marks.
 */
async function timeOpening(page, stored) {
  const button = await page.getByRole('button', { name: 'Information Profile' }).elementHandle();
  return page.evaluate(
    async ({ button: target, profile }) => {
      const keys = Object.keys(profile).filter((key) => !key.startsWith('_'));
      const start = performance.now();
      target.click();
      let controlsAt = null;
      let valuesAt = null;
      for (;;) {
        await new Promise((resolve) => requestAnimationFrame(resolve));
        const form = document.querySelector('[data-testid="profile-form"]');
        if (form) {
          const byName = new Map();
          for (const control of form.querySelectorAll('input, textarea, select')) {
            if (!control.name) continue;
            if (control.type === 'radio') {
              if (!byName.has(control.name)) byName.set(control.name, null);
              if (control.checked) byName.set(control.name, control.value);
            } else if (!byName.has(control.name)) byName.set(control.name, control.value);
          }
          if (controlsAt === null && keys.every((key) => byName.has(key))) controlsAt = performance.now() - start;
          if (controlsAt !== null && valuesAt === null && keys.every((key) => byName.get(key) === profile[key])) {
            valuesAt = performance.now() - start;
          }
          const loading = [...document.querySelectorAll('[role="status"]')].some((element) => element.textContent.includes('Loading your profile'));
          if (valuesAt !== null && !loading) {
            const mark = (name) => performance.getEntriesByName(`profile-editor:${name}`, 'mark')[0]?.startTime ?? NaN;
            const total = (name) => performance.getEntriesByName(`profile-editor:${name}`, 'measure').reduce((sum, entry) => sum + entry.duration, 0);
            return {
              controls: controlsAt,
              values: valuesAt,
              loaded: performance.now() - start,
              read: mark('read') - start,
              render: mark('attached') - mark('read'),
              place: total('place-values'),
              verify: total('verify'),
              controlCount: form.querySelectorAll('input, textarea, select').length,
            };
          }
        }
        if (performance.now() - start > 30_000) throw new Error('the editor did not load with every stored value within 30 s');
      }
    },
    { button, profile: stored },
  );
}

/**
 * The opening's floor, in ms: a bare load_profile_data and JSON.parse from
 * the page, then `count` controls made in plain DOM in the page, each stored
 * value in one of them, until the next animation frame.
 */
const openingFloor = (page, count) =>
  page.evaluate(async (count) => {
    const start = performance.now();
    const profile = JSON.parse(await window.__QUILLORY__.invoke('load_profile_data'));
    const values = Object.entries(profile).filter(([key]) => !key.startsWith('_'));
    const host = document.createElement('div');
    for (let i = 0; i < count; i += 1) {
      const control = document.createElement('input');
      const [key, value] = values[i] ?? [`control${i}`, ''];
      control.name = key;
      control.value = String(value);
      host.appendChild(control);
    }
    document.body.appendChild(host);
    await new Promise((resolve) => requestAnimationFrame(resolve));
    const elapsed = performance.now() - start;
    host.remove();
    return elapsed;
  }, count);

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

describe('profile editor benchmark', () => {
  before(() => bridge('/invoke/initialize_app'));

  it('measures opening the editor and a keystroke to stored, each beside its floor', async () => {
    await resetAll();
    await journey({ beforeSignIn: recordSaves }, async (page) => {
      const stored = await fillWholeProfile(page);
      const keys = Object.keys(stored).filter((key) => !key.startsWith('_'));
      const bytes = Buffer.byteLength(JSON.stringify(stored));

      // The controls the editor shows with this profile, for the floor.
      const { controlCount } = await timeOpening(page, stored);
      await leaveEditor(page);
      const openings = [];
      const openingFloors = [];
      for (let i = 0; i < OPENINGS; i += 1) {
        openingFloors.push(await openingFloor(page, controlCount));
        openings.push(await timeOpening(page, stored));
        await leaveEditor(page);
      }
      const stage = (name) => median(openings.map((opening) => opening[name]));
      const stages = { read: stage('read'), render: stage('render'), place: stage('place'), verify: stage('verify') };
      const other = stage('loaded') - stages.read - stages.render - stages.place - stages.verify;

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
        `profile: ${keys.length} keys, ${(bytes / 1024).toFixed(0)} KiB of JSON; the editor shows ${controlCount} controls`,
        report('opening: controls rendered', openings.map((opening) => opening.controls), openingFloors),
        report('opening: values in place', openings.map((opening) => opening.values), openingFloors),
        report('opening: loaded', openings.map((opening) => opening.loaded), openingFloors),
        `  where it goes (medians): read ${ms(stages.read)}, render ${ms(stages.render)}, placing values ${ms(stages.place)}, verification ${ms(stages.verify)}, the rest ${ms(other)}`,
        report('keystroke to stored (less 500 ms)', keystrokes, saveFloors),
      ];
      console.log(`\n${lines.join('\n')}\n`);
    });
  });
});
