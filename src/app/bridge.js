// The window's global interface object, window.__QUILLORY__, installed before
// any page script runs (only in pages and frames of the program's own
// scheme). The shell wraps this text as the body of `function (config) { ... }`, where
// config is {pageScheme, secret}; the secret (random per launch) goes with
// every call, so that no other page can call in through the shared message
// handler.
//
//   invoke(name, args, options)     call a command; resolves with its JSON
//                                   result, rejects with the error text itself
//                                   (a bare string, never an Error object).
//                                   A Uint8Array or ArrayBuffer anywhere in
//                                   args travels as raw bytes (the commands
//                                   read it as a byte array); with options
//                                   {bytes: true} a command that answers bytes
//                                   resolves with a Uint8Array; with {bytes:
//                                   "hold"} the program keeps the bytes and
//                                   the call resolves with {value, bytes}: the
//                                   value the command answers beside them and
//                                   a HeldBytes ({rid, length, close()}),
//                                   which a later call may carry where it
//                                   would carry a Uint8Array (a request body
//                                   part); close() it when done. Without the
//                                   page channel bytes is null and the value
//                                   is the command's whole JSON answer.
//   event.listen(name, handler)     resolves with an unlisten function; the
//                                   handler gets {event, id, payload}
//   event.once, event.unlisten(name, id), event.emit(name, payload)
//   deepLink.getCurrent()           the links that started the program (or
//                                   the last one received since), or null
//   deepLink.onOpenUrl(handler)     handler(links) for each later link
//   http.fetch(input, init)         fetch() through the shell's HTTP facility
//                                   (allow-listed addresses only); a Response.
//                                   init.body may also be a list of
//                                   Uint8Array or HeldBytes parts, sent one after another
//                                   (a large body is never joined in the page)
//   shell.open(address)             opens an http, https, mailto or tel
//                                   address in the default application
//   updater.check()                 null, or an Update with version,
//                                   currentVersion, date, body, rawJson and
//                                   download(onEvent), install(),
//                                   downloadAndInstall(onEvent), close()
//   webview.print()                 the print dialog for this page
//   app.getName(), app.getVersion(), app.getIdentifier()
//
// Every call goes through invoke(); the shell's own commands are named
// "plugin:<facility>|<command>" and are refused unless the window is granted
// them.
"use strict";
// The page channel (a module of the program in the page's process) carries
// bytes without JSON. It is taken here, first of all and before any page
// script runs, and removed from the window whatever happens next: pages
// reach it only through invoke().
const pageChannel = typeof window.__quilloryPageChannel === "function" ? window.__quilloryPageChannel : null;
delete window.__quilloryPageChannel;
if (Object.prototype.hasOwnProperty.call(window, "__QUILLORY__")) return;
const handlers = window.webkit && window.webkit.messageHandlers;
const channel = handlers && handlers.quillory;
if (!channel) return;
const post = channel.postMessage.bind(channel);

const errorText = (e) => (typeof e === "string" ? e : String((e && e.message) || e));

// Bytes the program holds for the page (a byte answer asked for with
// {bytes: "hold"}): they cross in no call, only their number does.
class HeldBytes {
  constructor(rid, length) {
    this.rid = rid;
    this.length = length;
    Object.freeze(this);
  }

  close() {
    return invoke("plugin:resources|close", { rid: this.rid });
  }
}

// Replaces every Uint8Array, ArrayBuffer and HeldBytes in `value` with {"$bytes": N},
// N its place in `runs`. Other typed arrays become plain arrays of numbers,
// so the program checks their values as it checks any byte array.
function takeRuns(value, runs, depth) {
  if (value === null || typeof value !== "object" || depth > 64) return value;
  if (value instanceof HeldBytes) {
    runs.push(value.rid);
    return { $bytes: runs.length - 1 };
  }
  if (value instanceof ArrayBuffer || value instanceof Uint8Array) {
    runs.push(value);
    return { $bytes: runs.length - 1 };
  }
  if (ArrayBuffer.isView(value)) {
    if (value instanceof DataView) {
      runs.push(new Uint8Array(value.buffer, value.byteOffset, value.byteLength));
      return { $bytes: runs.length - 1 };
    }
    return Array.from(value);
  }
  if (Array.isArray(value)) {
    let out = value;
    for (let i = 0; i < value.length; i++) {
      const item = value[i];
      if (item === null || typeof item !== "object") continue;
      const taken = takeRuns(item, runs, depth + 1);
      if (taken !== item) {
        if (out === value) out = value.slice();
        out[i] = taken;
      }
    }
    return out;
  }
  const proto = Object.getPrototypeOf(value);
  if (proto !== Object.prototype && proto !== null) return value;
  let out = value;
  for (const key of Object.keys(value)) {
    const item = value[key];
    if (item === null || typeof item !== "object") continue;
    const taken = takeRuns(item, runs, depth + 1);
    if (taken !== item) {
      if (out === value) out = Object.assign({}, value);
      out[key] = taken;
    }
  }
  return out;
}

function bytesAsNumbers(key, value) {
  if (value instanceof ArrayBuffer) return Array.from(new Uint8Array(value));
  if (ArrayBuffer.isView(value)) {
    return Array.from(value instanceof DataView ? new Uint8Array(value.buffer, value.byteOffset, value.byteLength) : value);
  }
  return value;
}

function base64ToUint8(text) {
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

function invoke(cmd, args, options) {
  const hold = !!(options && options.bytes === "hold");
  // Without the page channel nothing can be held: the call is a plain one.
  const wantBytes = hold ? pageChannel !== null : !!(options && options.bytes);
  return new Promise((resolve, reject) => {
    const runs = [];
    let text;
    try {
      const plain = args === undefined || args === null ? {} : args;
      // Without the page channel, bytes go as the arrays of numbers every command also reads.
      text = pageChannel ? JSON.stringify(takeRuns(plain, runs, 0)) : JSON.stringify(plain, bytesAsNumbers);
    } catch (e) {
      reject("the arguments of " + cmd + " cannot be sent: " + errorText(e));
      return;
    }
    if (text === undefined) text = "{}";
    if (pageChannel && (runs.length > 0 || wantBytes)) {
      try {
        pageChannel(String(cmd), text, config.secret, runs, hold ? "hold" : wantBytes, (ok, answer, bytes, held, heldSize) => {
          if (!ok) reject(answer);
          else if (wantBytes && !hold) resolve(bytes || new Uint8Array(0));
          else {
            let value;
            try {
              value = JSON.parse(answer);
            } catch (e) {
              reject("the answer of " + cmd + " could not be read");
              return;
            }
            resolve(hold ? { value, bytes: held ? new HeldBytes(held, heldSize) : null } : value);
          }
        });
      } catch (e) {
        reject(errorText(e));
      }
      return;
    }
    post({ cmd: String(cmd), args: text, secret: config.secret }).then(
      (reply) => {
        if (reply && typeof reply === "object" && Object.prototype.hasOwnProperty.call(reply, "ok")) {
          // A byte answer asked for without the page channel comes as base64 text.
          if (hold) resolve({ value: reply.ok, bytes: null });
          else resolve(wantBytes && typeof reply.ok === "string" ? base64ToUint8(reply.ok) : reply.ok);
        } else {
          reject(reply && typeof reply.err === "string" ? reply.err : "no answer from the program to " + cmd);
        }
      },
      (e) => reject(errorText(e)));
  });
}

// Events: handlers live here; the shell only knows which events have
// listeners and sends each emitted event to __event below.
const listeners = new Map();
let nextHandlerId = 1;

async function unlisten(event, id) {
  if (!listeners.delete(id)) return;
  await invoke("plugin:event|unlisten", { event, eventId: id });
}

async function listen(event, handler) {
  if (typeof handler !== "function") throw "the handler of " + event + " must be a function";
  const id = nextHandlerId++;
  listeners.set(id, { event, handler });
  try {
    await invoke("plugin:event|listen", { event, target: { kind: "Any" }, handler: id });
  } catch (e) {
    listeners.delete(id);
    throw e;
  }
  return () => unlisten(event, id);
}

async function once(event, handler) {
  let stop = null;
  stop = await listen(event, (e) => {
    if (stop) stop();
    handler(e);
  });
  return stop;
}

function emit(event, payload) {
  return invoke("plugin:event|emit", { event, payload: payload === undefined ? null : payload });
}

function deliverEvent(message) {
  for (const [id, entry] of Array.from(listeners)) {
    if (entry.event !== message.event) continue;
    try {
      entry.handler({ event: message.event, id, payload: message.payload });
    } catch (e) {
      console.error(e);
    }
  }
}

// Channels: per-call callbacks (update progress).
const channels = new Map();
let nextChannelId = 1;
function openChannel(fn) {
  const id = nextChannelId++;
  channels.set(id, typeof fn === "function" ? fn : () => {});
  return id;
}
function deliverChannel(id, message) {
  const fn = channels.get(id);
  if (!fn) return;
  try {
    fn(message);
  } catch (e) {
    console.error(e);
  }
}

// Base64 of bytes and back, in chunks so large bodies do not overflow the stack.
function bytesToBase64(bytes) {
  let binary = "";
  for (let i = 0; i < bytes.length; i += 0x8000) {
    binary += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
  }
  return btoa(binary);
}

const abortError = () => new DOMException("The operation was aborted.", "AbortError");

async function httpFetch(input, init) {
  init = init || {};
  const request = input instanceof Request ? input : null;
  const url = new URL(request ? request.url : String(input), document.baseURI).href;
  const method = String(init.method || (request && request.method) || "GET").toUpperCase();
  const headers = new Headers(init.headers || (request ? request.headers : undefined));
  const signal = init.signal || (request && request.signal) || null;
  // The body's bytes: with the page channel they cross as they are (a
  // Uint8Array given as the body, or each of a list of parts, is not even
  // copied here), else as base64.
  let bytes = null;
  const source = init.body !== undefined ? init.body : null;
  const parts =
    Array.isArray(source) && source.every((part) => part instanceof Uint8Array || (pageChannel && part instanceof HeldBytes))
      ? source
      : null;
  if (parts && pageChannel) {
    bytes = parts;
  } else if (parts) {
    bytes = new Uint8Array(await new Blob(parts).arrayBuffer());
  } else if (source instanceof Uint8Array) {
    bytes = source;
  } else if (source instanceof ArrayBuffer) {
    bytes = new Uint8Array(source);
  } else if (source !== null) {
    const encoded = new Response(source);
    const type = encoded.headers.get("content-type");
    if (type && !headers.has("content-type")) headers.set("content-type", type);
    bytes = new Uint8Array(await encoded.arrayBuffer());
  } else if (request && !["GET", "HEAD"].includes(method)) {
    const read = new Uint8Array(await request.arrayBuffer());
    if (read.length > 0) bytes = read;
  }
  const body = bytes === null ? null : pageChannel ? bytes : bytesToBase64(bytes);
  if (signal && signal.aborted) throw abortError();

  const rid = await invoke("plugin:http|fetch", { method, url, headers: Array.from(headers), body });
  const cancel = () => invoke("plugin:http|fetch_cancel", { rid }).catch(() => {});
  if (signal) signal.addEventListener("abort", cancel, { once: true });
  try {
    const head = await invoke("plugin:http|fetch_send", { rid });
    const bytes = base64ToUint8(await invoke("plugin:http|fetch_read_body", { rid }));
    if (signal && signal.aborted) throw abortError();
    const nullBody = [101, 103, 204, 205, 304].includes(head.status) || method === "HEAD";
    const response = new Response(nullBody ? null : bytes, {
      status: head.status,
      statusText: head.statusText,
      headers: head.headers,
    });
    Object.defineProperty(response, "url", { value: head.url });
    return response;
  } catch (e) {
    if (signal && signal.aborted) throw abortError();
    throw e;
  } finally {
    if (signal) signal.removeEventListener("abort", cancel);
  }
}

class Update {
  constructor(meta) {
    this.rid = meta.rid;
    this.available = true;
    this.currentVersion = meta.currentVersion;
    this.version = meta.version;
    this.date = meta.date;
    this.body = meta.body;
    this.rawJson = meta.rawJson;
  }
  async download(onEvent) {
    const id = openChannel(onEvent);
    try {
      await invoke("plugin:updater|download", { rid: this.rid, onEvent: id });
    } finally {
      channels.delete(id);
    }
  }
  install() {
    return invoke("plugin:updater|install", { rid: this.rid });
  }
  async downloadAndInstall(onEvent) {
    const id = openChannel(onEvent);
    try {
      await invoke("plugin:updater|download_and_install", { rid: this.rid, onEvent: id });
    } finally {
      channels.delete(id);
    }
  }
  close() {
    return invoke("plugin:resources|close", { rid: this.rid });
  }
}

const api = {
  invoke,
  core: Object.freeze({ invoke }),
  // Whether bytes cross without JSON (the page channel is present).
  binaryChannel: pageChannel !== null,
  event: Object.freeze({ listen, once, unlisten, emit }),
  deepLink: Object.freeze({
    getCurrent: () => invoke("plugin:deep-link|get_current", {}),
    onOpenUrl: (handler) => listen("deep-link://new-url", (e) => handler(e.payload)),
  }),
  http: Object.freeze({ fetch: httpFetch }),
  shell: Object.freeze({ open: (address) => invoke("plugin:shell|open", { path: String(address) }) }),
  updater: Object.freeze({
    check: async () => {
      const meta = await invoke("plugin:updater|check", {});
      return meta ? new Update(meta) : null;
    },
  }),
  webview: Object.freeze({ print: () => invoke("plugin:webview|print", {}) }),
  app: Object.freeze({
    getName: () => invoke("plugin:app|name", {}),
    getVersion: () => invoke("plugin:app|version", {}),
    getIdentifier: () => invoke("plugin:app|identifier", {}),
  }),
  pageScheme: config.pageScheme,
  __event: deliverEvent,
  __channel: deliverChannel,
};
Object.defineProperty(window, "__QUILLORY__", {
  value: Object.freeze(api),
  writable: false,
  configurable: false,
  enumerable: false,
});
