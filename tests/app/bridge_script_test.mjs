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
