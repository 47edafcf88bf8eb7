// The devbridge's stand-in for the parts of the window that live in the web
// process and cannot run outside WebKit, installed at the top of every HTML
// page's head before any page script runs. The devbridge places this text
// inside a function after three names:
//   TOKEN                  the bridge token, sent with every call
//   CONFIG                 {pageScheme}, as the window hands it to bridge.js
//   installWindowScript    the window's own interface script (src/app/bridge.js)
//                          as the body of function (config), exactly as the
//                          window wraps it
// It gives the page:
// 1. a stand-in for the window's script message channel that carries each
//    call to POST /invoke/<name> with the bridge token; the shell's own
//    commands (grants, HTTP facility, link opener, deep links) answer there
//    from the window's own code. Events stay in the page: the bridge has no
//    way to push them;
// 2. a stand-in for the window's page channel module (calls that carry
//    bytes, or want bytes back): POST /invoke/<name> with the body
//    "application/x-quillory-call" - the arguments' JSON followed by each
//    byte run, their lengths in the headers x-bridge-json-length and
//    x-bridge-runs, where "h<id>" stands for an answer the bridge holds - and
//    with x-bridge-answer: bytes when the answer should be raw bytes (the
//    value answered beside them comes in the header x-bridge-value), or
//    hold when the bridge should keep them;
// 3. the window's own interface script, so that the pages see the very same
//    window.__QUILLORY__;
// 4. window.__QUILLORY_DEVBRIDGE__, the test hooks: emit(event, payload)
//    delivers an event as the shell does, openDeepLink(url) does what a
//    second launch with that link does (remember it as the current link,
//    then emit "deep-link://new-url"), opened() lists the addresses the page
//    asked to open, printed() counts print requests.
const EVENT_NAME = /^[A-Za-z0-9\-\/:_]+$/;
function deliver(event, payload) {
  setTimeout(() => {
    if (window.__QUILLORY__) window.__QUILLORY__.__event({ event, payload });
  }, 0);
}
function localEvent(cmd, args) {
  const name = String(args.event);
  if (!EVENT_NAME.test(name)) return { err: "invalid event name \"" + name + "\"" };
  if (cmd === "plugin:event|listen") return { ok: args.handler };
  if (cmd === "plugin:event|unlisten") return { ok: null };
  deliver(name, args.payload === undefined ? null : args.payload);
  return { ok: null };
}
async function bridgeCall(method, path, body) {
  const response = await fetch(path, {
    method,
    headers: { "x-bridge-token": TOKEN, "Content-Type": "application/json" },
    body: body === undefined ? undefined : body,
    cache: "no-store",
  });
  let reply;
  try {
    reply = await response.json();
  } catch (e) {
    return { err: "the devbridge answered " + response.status + " without JSON" };
  }
  if (reply && Object.prototype.hasOwnProperty.call(reply, "ok")) return { ok: reply.ok };
  return { err: reply && typeof reply.error === "string" ? reply.error : "no answer from the devbridge" };
}
function post(message) {
  const cmd = String(message.cmd);
  if (cmd.startsWith("plugin:event|")) {
    let args;
    try {
      args = JSON.parse(message.args);
    } catch (e) {
      return Promise.resolve({ err: "invalid args for command `" + cmd + "`" });
    }
    return Promise.resolve(localEvent(cmd, args || {}));
  }
  return bridgeCall("POST", "/invoke/" + encodeURIComponent(cmd), message.args).catch((e) => ({
    err: "the devbridge cannot be reached: " + String((e && e.message) || e),
  }));
}
async function channelCall(cmd, argsJson, secret, runs, wantBytes, done) {
  let ok = false, text = "", bytes = null, held = 0, heldSize = 0;
  try {
    const headers = {
      "x-bridge-token": TOKEN,
      "Content-Type": "application/x-quillory-call",
      "x-bridge-json-length": String(new TextEncoder().encode(argsJson).length),
      "x-bridge-runs": runs.map((run) => (typeof run === "number" ? "h" + run : run.byteLength)).join(","),
    };
    if (wantBytes) headers["x-bridge-answer"] = wantBytes === "hold" ? "hold" : "bytes";
    const response = await fetch("/invoke/" + encodeURIComponent(cmd), {
      method: "POST",
      headers,
      body: new Blob([argsJson].concat(runs.filter((run) => typeof run !== "number"))),
      cache: "no-store",
    });
    if ((response.headers.get("content-type") || "").startsWith("application/octet-stream")) {
      ok = true;
      // The value the command answers beside its bytes, if any.
      text = response.headers.get("x-bridge-value") || "null";
      bytes = new Uint8Array(await response.arrayBuffer());
    } else {
      const reply = await response.json();
      if (reply && Object.prototype.hasOwnProperty.call(reply, "ok")) {
        ok = true;
        text = JSON.stringify(reply.ok);
        if (reply.held) {
          held = reply.held.rid;
          heldSize = reply.held.size;
        }
      } else {
        text = reply && typeof reply.error === "string" ? reply.error : "no answer from the devbridge";
      }
    }
  } catch (e) {
    ok = false;
    text = "the devbridge cannot be reached: " + String((e && e.message) || e);
  }
  done(ok, text, bytes, held, heldSize);
}
Object.defineProperty(window, "__quilloryPageChannel", {
  value: (...args) => {
    channelCall(...args);
  },
  configurable: true,
});
const hadWebkit = Object.prototype.hasOwnProperty.call(window, "webkit");
const savedWebkit = window.webkit;
window.webkit = { messageHandlers: { quillory: { postMessage: post } } };
try {
  installWindowScript(CONFIG);
} finally {
  if (hadWebkit) window.webkit = savedWebkit;
  else delete window.webkit;
}
const unwrap = (answer) => {
  if (Object.prototype.hasOwnProperty.call(answer, "ok")) return answer.ok;
  throw new Error(answer.err);
};
Object.defineProperty(window, "__QUILLORY_DEVBRIDGE__", {
  value: Object.freeze({
    emit(event, payload) {
      deliver(String(event), payload === undefined ? null : payload);
    },
    async openDeepLink(url) {
      unwrap(await bridgeCall("POST", "/__bridge/deep-link", JSON.stringify({ url: String(url) })));
      deliver("deep-link://new-url", [String(url)]);
    },
    async opened() {
      return unwrap(await bridgeCall("GET", "/__bridge/opened"));
    },
    async printed() {
      return unwrap(await bridgeCall("GET", "/__bridge/printed"));
    },
  }),
  writable: false,
  configurable: false,
  enumerable: false,
});
