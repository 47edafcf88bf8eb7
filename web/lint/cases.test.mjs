// ESLint (eslint.config.js) on breaches planted in the real tree: each case
// lints one file of web/src with a changed text, beside the files as they
// stand on disk, and names the rule that must refuse it; the files as they
// stand pass. Run from web/: `npm run lint:cases`.
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import path from 'node:path';
import { describe, it } from 'node:test';
import { ESLint } from 'eslint';

const WEB = path.join(import.meta.dirname, '..');
const eslint = new ESLint({ cwd: WEB, overrideConfigFile: path.join(import.meta.dirname, 'eslint.config.js') });

/** The problems ESLint finds in `file` (relative to web/) when it reads `text`, as "rule: message". */
async function problems(file, text) {
  const [result] = await eslint.lintText(text, { filePath: path.join(WEB, file) });
  return result.messages.map((message) => `${message.ruleId}: ${message.message}`);
}

/** The file's text on disk with `from` replaced by `to` (which must be there). */
async function planted(file, from, to) {
  const text = await readFile(path.join(WEB, file), 'utf8');
  assert.ok(text.includes(from), `${file} no longer holds ${JSON.stringify(from)}`);
  return text.replace(from, to);
}

const HOME = 'src/app/home';
const CYCLE = /^import-x\/no-cycle: Dependency cycle/;

describe('the home page files import each other in no circle', () => {
  const cases = [
    {
      what: 'the sidebar waits for the first reads through the module that loads the home page',
      file: `${HOME}/AppSidebar.tsx`,
      edit: ["from './firstReads';", "from './loadHomePage';"],
    },
    {
      what: 'the home page waits for the first reads through the module that loads it',
      file: `${HOME}/HomePage.tsx`,
      edit: ["from './firstReads';", "from './loadHomePage';"],
    },
    {
      what: 'the timing module reads the shell (which reads it through the sidebar)',
      file: `${HOME}/firstReads.ts`,
      edit: ['type DashboardModule', "import './HomeShell';\ntype DashboardModule"],
    },
    {
      what: 'the timing module loads the home page itself, through import()',
      file: `${HOME}/firstReads.ts`,
      edit: ['type DashboardModule', "export const loadHome = () => import('./HomePage');\ntype DashboardModule"],
    },
  ];

  for (const { what, file, edit } of cases) {
    it(`refuses a cycle: ${what}`, async () => {
      const found = await problems(file, await planted(file, ...edit));
      assert.ok(found.some((problem) => CYCLE.test(problem)), `no cycle reported in ${file}: ${JSON.stringify(found)}`);
    });
  }

  it('passes the home page files as they stand', async () => {
    for (const name of ['HomePage.tsx', 'HomeShell.tsx', 'AppSidebar.tsx', 'loadHomePage.ts', 'firstReads.ts', 'views.tsx']) {
      const file = `${HOME}/${name}`;
      assert.deepEqual(await problems(file, await readFile(path.join(WEB, file), 'utf8')), [], file);
    }
  });
});
