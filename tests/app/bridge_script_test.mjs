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

// A command answering a value beside bytes the program holds: through the
// page channel the page gets the value and a HeldBytes, which it can send on
// as a run of a later call (a request body part) and close; without the page
// channel the call goes plain and the whole JSON answer comes as the value.
test("held bytes come as {value, bytes: HeldBytes}, cross again as their number, and close", async () => {
  const sent = [];
  const posted = [];
  const withChannel = runOn({
    __quilloryPageChannel: (cmd, argsJson, secret, runs, wantBytes, done) => {
      sent.push({ cmd, argsJson, runs, wantBytes });
      if (cmd === "encrypt_document_for_cloud") done(true, '{"nonce":"n"}', null, 42, 1000);
      else done(true, "7", null, 0, 0);
    },
    webkit: { messageHandlers: { quillory: { postMessage: async (message) => {
      posted.push({ cmd: message.cmd, args: message.args });
      return { ok: null };
    } } } },
  });
  const q = withChannel.__QUILLORY__;
  const answer = await q.invoke("encrypt_document_for_cloud", { fileBytes: new Uint8Array(3) }, { bytes: "hold" });
  assert.deepEqual(answer.value, { nonce: "n" });
  assert.equal(answer.bytes.rid, 42);
  assert.equal(answer.bytes.length, 1000);
  assert.equal(sent[0].argsJson, '{"fileBytes":{"$bytes":0}}');
  assert.equal(sent[0].runs.length, 1);
  assert.equal(sent[0].wantBytes, "hold");

  // In a request body, between parts of the page's own bytes.
  const head = new Uint8Array([123]);
  const tail = new Uint8Array([125]);
  await q.invoke("plugin:http|fetch", { body: [head, answer.bytes, tail] });
  assert.equal(sent[1].argsJson, '{"body":[{"$bytes":0},{"$bytes":1},{"$bytes":2}]}');
  assert.deepEqual(sent[1].runs, [head, 42, tail]);
  assert.equal(sent[1].wantBytes, false);

  await answer.bytes.close();
  assert.deepEqual(posted, [{ cmd: "plugin:resources|close", args: '{"rid":42}' }]);

  const plainPosts = [];
  const plain = runOn({
    webkit: { messageHandlers: { quillory: { postMessage: async (message) => {
      plainPosts.push(message.args);
      return { ok: { encrypted_data: "QUI=", nonce: "n" } };
    } } } },
  });
  const whole = await plain.__QUILLORY__.invoke("encrypt_document_for_cloud", { fileBytes: new Uint8Array([1]) },
    { bytes: "hold" });
  assert.deepEqual(whole, { value: { encrypted_data: "QUI=", nonce: "n" }, bytes: null });
  assert.deepEqual(plainPosts, ['{"fileBytes":[1]}']);
});
