// The page's command bridge through the devbridge: bytes cross as they are,
// in both directions, and follow the same argument rules as JSON.
import { beforeEach, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { BRIDGE_URL, closePage, newPage, resetAll, useBrowser } from '../support/harness.mjs';

useBrowser();

describe('command bridge', () => {
  beforeEach(resetAll);

  it('stores a Uint8Array and the same bytes as numbers alike and reads them back as bytes', async () => {
    const page = await newPage();
    await page.goto(BRIDGE_URL + '/');
    const result = await page.evaluate(async () => {
      const q = window.__QUILLORY__;
      await q.invoke('initialize_app').catch(() => null);
      await q.invoke('load_profile_data');
      const bytes = new Uint8Array(100000);
      for (let i = 0; i < bytes.length; i++) bytes[i] = (i * 31 + (i >> 10)) & 255;
      const raw = await q.invoke('save_upload', { args: { fileBytes: bytes, fileName: 'raw.bin', kind: 'document' } });
      const json = await q.invoke('save_upload', {
        args: { fileBytes: Array.from(bytes), fileName: 'json.bin', kind: 'document' },
      });
      const same = (a) => a instanceof Uint8Array && a.length === bytes.length && a.every((v, i) => v === bytes[i]);
      let refused = null;
      try {
        await q.invoke('save_upload', { args: { fileBytes: new Uint16Array([7, 256]), fileName: 'x', kind: 'document' } });
      } catch (e) {
        refused = e;
      }
      return {
        channel: q.binaryChannel,
        sizes: [raw.size, json.size],
        rawBack: same(await q.invoke('read_file_bytes_cmd', { fileId: raw.id }, { bytes: true })),
        jsonBack: same(await q.invoke('read_file_bytes_cmd', { fileId: json.id }, { bytes: true })),
        refused,
      };
    });
    assert.deepEqual(result, {
      channel: true,
      sizes: [100000, 100000],
      rawBack: true,
      jsonBack: true,
      refused:
        'invalid args `args` for command `save_upload`: field fileBytes: expected a byte (0 to 255), found 256',
    });
    await closePage(page);
  });
});
