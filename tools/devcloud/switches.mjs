// Test switches of the devcloud: injected failures (or delays) for chosen
// requests, and a log of the requests it received, so a test can see which
// headers the web interface sent.
const MAX_LOGGED_REQUESTS = 1000;

function normalisePath(path) {
  const text = String(path ?? '');
  if (text.startsWith('/')) return text;
  return '/api/v1/' + text.replace(/^\/+/, '');
}

export class Switches {
  constructor() {
    this.reset();
  }

  reset() {
    this.failures = [];
    this.requests = [];
  }

  // rule: { path, method?, status?, times?, body?, text?, contentType?, delayMs? }
  // `path` is the full path ("/api/v1/auth/verify") or the part after
  // "/api/v1/"; a trailing "*" matches every path that begins with the rest.
  // `times` (default 1) counts the requests it affects; 0 means every one.
  // A rule with `delayMs` and no `status` holds the request that long and
  // then handles it as usual (nothing of it is read or stored before).
  // A rule with `hold` reads the request and never answers it (the
  // connection stays open until the client gives up).
  addFailure(rule) {
    if (!rule || typeof rule.path !== 'string' || rule.path === '') throw new Error('a failure needs a path');
    const entry = {
      path: normalisePath(rule.path),
      method: rule.method ? String(rule.method).toUpperCase() : null,
      status: rule.status === undefined ? (rule.delayMs || rule.hold ? 0 : 500) : Number(rule.status),
      remaining: rule.times === undefined ? 1 : Number(rule.times),
      body: rule.body,
      text: rule.text,
      contentType: rule.contentType,
      delayMs: rule.delayMs ? Number(rule.delayMs) : 0,
      hold: Boolean(rule.hold),
    };
    this.failures.push(entry);
    return { ...entry };
  }

  takeFailure(method, path) {
    const index = this.failures.findIndex((f) => {
      if (f.method && f.method !== method) return false;
      return f.path.endsWith('*') ? path.startsWith(f.path.slice(0, -1)) : path === f.path;
    });
    if (index < 0) return null;
    const rule = this.failures[index];
    if (rule.remaining > 0) {
      rule.remaining -= 1;
      if (rule.remaining === 0) this.failures.splice(index, 1);
    }
    return rule;
  }

  logRequest(req, url) {
    const entry = {
      method: req.method,
      path: url.pathname,
      query: url.search,
      origin: req.headers.origin ?? null,
      authorization: req.headers.authorization ?? null,
      nativeClient: req.headers['x-native-client'] ?? null,
      refreshToken: req.headers['x-refresh-token'] ?? null,
      at: Date.now(),
      // Set when the answer has gone: a request held by a delay has no status yet.
      status: null,
      answeredAt: null,
    };
    this.requests.push(entry);
    if (this.requests.length > MAX_LOGGED_REQUESTS) this.requests.splice(0, this.requests.length - MAX_LOGGED_REQUESTS);
    return entry;
  }
}
