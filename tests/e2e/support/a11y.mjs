// Accessibility of every screen and dialog a journey opens, checked with
// axe-core in the journey's own page.
//
// - `checkScreen(page)` runs axe over the whole page as it stands (the route,
//   the home page's view, the editor's panel); `checkDialog(page, name)` waits
//   for the dialog of that name and runs axe over it. The shared helpers that
//   sign in, open the editor and show a panel or a view check by themselves.
// - A check fails on any violation of serious or critical impact, and on the
//   moderate rules in FAILING_RULES.
// - Each page notes every screen and dialog the journey acts in (a pointer
//   press, a key, typed input there); a finished journey whose page acted in
//   one that no check saw fails, naming it.
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { createRequire } from 'node:module';

const AXE_SOURCE = await readFile(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');

/** Impacts that fail a check, whatever the rule. */
export const FAILING_IMPACTS = ['serious', 'critical'];
/** Rules of moderate impact that fail a check too. */
export const FAILING_RULES = ['heading-order', 'page-has-heading-one', 'landmark-one-main', 'landmark-unique'];

/**
 * Installs, before the page's scripts run, the function that names the
 * screen or dialog an element belongs to, and the recorder of the ones the
 * journey acts in. Called by `newPage` for every page.
 */
export async function installA11y(page) {
  page.a11y = { used: new Set(), checked: new Set() };
  await page.exposeBinding('__a11yUsed', ({ frame }, key) => {
    if (frame === page.mainFrame()) page.a11y.used.add(key);
  });
  await page.addInitScript(() => {
    if (window.top !== window) return;
    const nameOf = (element) => {
      const ids = element.getAttribute('aria-labelledby');
      const labelled = ids
        ? ids
            .split(/\s+/)
            .map((id) => document.getElementById(id)?.textContent ?? '')
            .join(' ')
            .trim()
        : '';
      return labelled || element.getAttribute('aria-label')?.trim() || '(no name)';
    };
    const screen = () => {
      const view = document.querySelector('main[data-view]')?.getAttribute('data-view');
      const panel = [...document.querySelectorAll('section[data-panel]')].find((section) => section.style.display !== 'none');
      return `${location.pathname}${view ? `#${view}` : ''}${panel ? `/${panel.getAttribute('data-panel')}` : ''}`;
    };
    // "screen /home#documents", "dialog Create New Folder".
    window.__a11yKeyOf = (target) => {
      const dialog = target instanceof Element ? target.closest('[role="dialog"], [role="alertdialog"]') : null;
      return dialog ? `dialog ${nameOf(dialog)}` : `screen ${screen()}`;
    };
    // Only what the journey does: the page's own events (the editor writing
    // loaded values into its fields) are not trusted.
    for (const type of ['pointerdown', 'keydown', 'input']) {
      document.addEventListener(type, (event) => event.isTrusted && window.__a11yUsed?.(window.__a11yKeyOf(event.target)), true);
    }
  });
}

/** What the journey acted in and no check saw (asked by `closePage`). */
export function uncheckedA11y(page) {
  if (!page.a11y) return [];
  return [...page.a11y.used].filter((key) => !page.a11y.checked.has(key));
}

async function ensureAxe(page) {
  if (!(await page.evaluate(() => typeof window.axe === 'object'))) await page.addScriptTag({ content: AXE_SOURCE });
}

function describe(violations) {
  return violations
    .map((violation) =>
      [
        `${violation.id} (${violation.impact}): ${violation.help}`,
        ...violation.nodes.slice(0, 6).map((node) => `  ${node.target}: ${node.summary}\n    ${node.html}`),
      ].join('\n'),
    )
    .join('\n');
}

async function runAxe(page, key, root) {
  await ensureAxe(page);
  // A screen is judged at rest: transitions and finite animations (a toast
  // sliding in, a card fading) have ended; endless ones (a pulse) are ignored.
  await page.waitForFunction(() =>
    document.getAnimations().every((animation) => animation.playState !== 'running' || animation.effect?.getComputedTiming().endTime === Infinity),
  );
  const violations = await page.evaluate(async (element) => {
    const result = await window.axe.run(element ?? document, { resultTypes: ['violations'] });
    return result.violations.map(({ id, impact, help, nodes }) => ({
      id,
      impact,
      help,
      nodes: nodes.map((node) => ({
        target: node.target.join(' '),
        summary: (node.failureSummary ?? '').replace(/\s+/g, ' ').trim(),
        html: node.html.slice(0, 240),
      })),
    }));
  }, root);
  const failing = violations.filter((violation) => FAILING_IMPACTS.includes(violation.impact) || FAILING_RULES.includes(violation.id));
  page.a11y?.checked.add(key);
  assert.equal(failing.length, 0, `axe-core found accessibility faults on ${key}:\n${describe(failing)}`);
}

/**
 * Runs axe over the whole page. With `once`, a screen already checked on
 * this page is not checked again (the helpers that show a panel or a view).
 * While a modal dialog hides the page (a dialog that opened by itself), the
 * dialog is what the person sees: it is checked instead, and the screen at a
 * later call.
 */
export async function checkScreen(page, { once = false } = {}) {
  const modal = page.locator('[role="dialog"], [role="alertdialog"]').filter({ visible: true });
  if (await page.locator('[data-aria-hidden="true"]').count()) {
    for (const handle of await modal.elementHandles()) {
      const key = await handle.evaluate((element) => window.__a11yKeyOf(element));
      if (!(once && page.a11y?.checked.has(key))) await runAxe(page, key, handle);
      await handle.dispose();
    }
    return;
  }
  const key = await page.evaluate(() => window.__a11yKeyOf(document.body));
  if (once && page.a11y?.checked.has(key)) return;
  await runAxe(page, key, null);
}

/**
 * Waits for the dialog of that name (role "dialog" unless given), runs axe
 * over it, and answers its locator.
 */
export async function checkDialog(page, name, { role = 'dialog', exact = false } = {}) {
  const dialog = page.getByRole(role, { name, exact });
  await dialog.waitFor();
  const handle = await dialog.elementHandle();
  try {
    const key = await handle.evaluate((element) => window.__a11yKeyOf(element));
    await runAxe(page, key, handle);
  } finally {
    await handle.dispose();
  }
  return dialog;
}
