// The print page on its own: it reads the stored profile once and does
// nothing else - no other command, no request to the service, none of the
// checks that every other page runs.
import { before, beforeEach, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { BRIDGE_URL, bridge, closePage, cloudRequests, newPage, resetAll, useBrowser } from '../support/harness.mjs';

useBrowser();

describe('print page', () => {
  before(() => bridge('/invoke/initialize_app'));
  beforeEach(resetAll);

  it('calls load_profile_data once and nothing else, and makes no request', async () => {
    const stored = await bridge('/invoke/save_profile_data', {
      body: {
        profileJson: JSON.stringify({
          'personal.fullName': 'Ana Tester',
          'assets.vehicles.count': '1',
          'assets.vehicles.0.makeModel': 'Toyota Corolla',
          'loans.mortgage.0.lender': 'Kiwibank',
        }),
      },
    });
    assert.ok('ok' in stored, JSON.stringify(stored));
    const cloudBefore = (await cloudRequests()).length;

    const page = await newPage();
    const bridgeOrigin = new URL(BRIDGE_URL).origin;
    const commands = [];
    const others = [];
    page.on('request', (request) => {
      const url = new URL(request.url());
      if (url.origin === bridgeOrigin && url.pathname.startsWith('/invoke/')) {
        commands.push(decodeURIComponent(url.pathname.slice('/invoke/'.length)));
      } else if (url.origin !== bridgeOrigin || request.method() !== 'GET' || url.pathname.startsWith('/__bridge')) {
        others.push(`${request.method()} ${request.url()}`);
      }
    });

    await page.goto(`${BRIDGE_URL}/print?sections=${encodeURIComponent('assets,personal-info')}`);
    await page.locator('.section[data-section="assets"] .row').first().waitFor();
    assert.deepEqual(await page.locator('.section h2').allTextContents(), ['Assets', 'Personal Information']);
    const text = await page.locator('.print-container').innerText();
    assert.match(text, /Ana Tester/);
    assert.match(text, /Toyota Corolla/);
    assert.doesNotMatch(text, /Kiwibank/);

    // Every other page starts its account check, update check and deep-link
    // query when it mounts; by the time the network is idle they would show.
    await page.waitForLoadState('networkidle');
    assert.deepEqual(commands, ['load_profile_data']);
    assert.deepEqual(others, []);
    assert.equal((await cloudRequests()).length, cloudBefore, 'no request reached the service');
    assert.equal(await page.getByText('Update Available!').count(), 0);
    await closePage(page);
  });
});
