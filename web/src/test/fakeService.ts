// A scripted cloud service for the client's tests: each answer is chosen by
// a handler, and every request is recorded with its headers.
import { CloudApi } from '@/lib/api/api';
import type { ApiClientDeps, RequestBody } from '@/lib/api/client';

export interface SeenRequest {
  url: string;
  method: string;
  headers: Record<string, string>;
  body?: string;
  credentials?: RequestCredentials;
  via: 'shell' | 'web';
}

export type Handler = (request: SeenRequest) => Response | Promise<Response>;

export function json(status: number, body: unknown, statusText = ''): Response {
  return new Response(JSON.stringify(body), { status, statusText, headers: { 'Content-Type': 'application/json' } });
}

export class MemoryTokens {
  values = new Map<string, string>();
  async get(key: string) {
    return this.values.get(key) ?? null;
  }
  async set(key: string, value: string) {
    this.values.set(key, value);
    return true;
  }
  async setMany(entries: Readonly<Record<string, string>>) {
    for (const [key, value] of Object.entries(entries)) this.values.set(key, value);
    return true;
  }
  async remove(key: string) {
    this.values.delete(key);
  }
}

/** A request's body as the service reads it: text, whether it was given as text, bytes or parts of bytes. */
async function bodyText(body: unknown): Promise<string | undefined> {
  if (typeof body === 'string') return body;
  if (body instanceof Blob) return body.text();
  if (body instanceof Uint8Array) return new TextDecoder().decode(body);
  if (Array.isArray(body)) {
    // Parts the program holds stand here as test doubles that carry their bytes.
    const parts = (body as (Uint8Array | { bytes: Uint8Array })[]).map((part) => ('bytes' in part ? part.bytes : part));
    const joined = new Uint8Array(parts.reduce((size, part) => size + part.length, 0));
    parts.reduce((at, part) => (joined.set(part, at), at + part.length), 0);
    return new TextDecoder().decode(joined);
  }
  return undefined;
}

export function fakeDeps(handler: Handler, options: { inApp?: boolean; path?: string; tokens?: MemoryTokens } = {}) {
  const seen: SeenRequest[] = [];
  const loads: string[] = [];
  const tokens = options.tokens ?? new MemoryTokens();
  const record = (via: 'shell' | 'web') => async (url: string, init: RequestInit | { method: string; headers: Record<string, string>; body?: RequestBody }) => {
    const headers: Record<string, string> = {};
    new Headers(init.headers as HeadersInit).forEach((value, name) => {
      headers[name] = value;
    });
    const request: SeenRequest = {
      url,
      method: init.method ?? 'GET',
      headers,
      body: await bodyText(init.body),
      credentials: (init as RequestInit).credentials,
      via,
    };
    seen.push(request);
    return handler(request);
  };
  const deps: ApiClientDeps = {
    baseUrl: 'https://cloud.test',
    store: tokens,
    inAppWindow: () => options.inApp ?? false,
    shellFetch: record('shell'),
    webFetch: record('web'),
    currentPath: () => options.path ?? '/home',
    loadPage: (path) => loads.push(path),
  };
  return { deps, seen, loads, tokens };
}

/** The page's kind of client, signed in with the access token "a1", its answers chosen by `handler`. */
export function signedInClient(handler: Handler) {
  const tokens = new MemoryTokens();
  tokens.values.set('ql_access_token', 'a1');
  const { deps, seen } = fakeDeps(handler, { tokens });
  return { client: new CloudApi(deps), seen };
}
