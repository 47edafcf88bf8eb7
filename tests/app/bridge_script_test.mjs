// The window's interface script (src/app/bridge.js) in Node, on a stand-in
// window: however the script ends, the page channel is gone from the
// window, so no page script can reach it except through invoke().
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { test } from "node:test";

const source = readFileSync(new URL("../../src/app/bridge.js", import.meta.url), "utf8");

// Runs the script as the window wraps it: the body of function (config).
function runOn(window) {
  new Function("window", "config", source)(window, { pageScheme: "quillory-app", secret: "s" });
  return window;
}

const channel = () => {};
const handlers = { quillory: { postMessage: async () => ({ ok: null }) } };

const cases = [
  ["without the script message handler (a frame of another site)", { __quilloryPageChannel: channel }, false],
  ["where the interface is already installed", { __quilloryPageChannel: channel, __QUILLORY__: {}, webkit: { messageHandlers: handlers } }, false],
  ["on the program's own page", { __quilloryPageChannel: channel, webkit: { messageHandlers: handlers } }, true],
];

for (const [name, window, installs] of cases) {
  test(`the page channel is removed ${name}`, () => {
    const installedBefore = Object.prototype.hasOwnProperty.call(window, "__QUILLORY__");
    runOn(window);
    assert.equal(Object.prototype.hasOwnProperty.call(window, "__quilloryPageChannel"), false);
    if (installs) {
      assert.equal(installedBefore, false);
      assert.equal(window.__QUILLORY__.binaryChannel, true);
    }
  });
}

// A command answering a value beside its bytes: through the page channel
// the page gets both; without it the call goes plain and the whole JSON
// answer comes as the value, with no bytes.
test("a value beside bytes comes as {value, bytes}, or as the whole answer without the page channel", async () => {
  const bytes = new Uint8Array([65, 66]);
  const sent = [];
  const withChannel = runOn({
    __quilloryPageChannel: (cmd, argsJson, secret, runs, wantBytes, done) => {
      sent.push({ cmd, argsJson, runs: runs.length, wantBytes });
      done(true, '{"nonce":"n"}', bytes);
    },
    webkit: { messageHandlers: handlers },
  });
  const answer = await withChannel.__QUILLORY__.invoke("encrypt_document_for_cloud", { fileBytes: new Uint8Array(3) },
    { bytes: true, value: true });
  assert.deepEqual(answer, { value: { nonce: "n" }, bytes });
  assert.deepEqual(sent, [{ cmd: "encrypt_document_for_cloud", argsJson: '{"fileBytes":{"$bytes":0}}', runs: 1, wantBytes: true }]);

  const posted = [];
  const plain = runOn({
    webkit: { messageHandlers: { quillory: { postMessage: async (message) => {
      posted.push(message.args);
      return { ok: { encrypted_data: "QUI=", nonce: "n" } };
    } } } },
  });
  const whole = await plain.__QUILLORY__.invoke("encrypt_document_for_cloud", { fileBytes: new Uint8Array([1]) },
    { bytes: true, value: true });
  assert.deepEqual(whole, { value: { encrypted_data: "QUI=", nonce: "n" }, bytes: null });
  assert.deepEqual(posted, ['{"fileBytes":[1]}']);
});
