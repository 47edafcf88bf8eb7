// ApiClient: the one client of the cloud service. It holds the access token
// in memory (and in the credential map), refreshes it with the stored
// refresh token, and retries a request once after a 401.
//
// Two transports: in the app window authenticated requests go through the
// shell's HTTP facility; elsewhere through the web view's fetch with
// credentials. Sign-in, refresh and sign-out always use the web view's fetch.
import { SERVICE_BASE_URL } from '@/config';
import { errorText } from '@/lib/errors';
import { nativeBridge } from '@/lib/native/bridge';
import { shellFetch, type HeldBytes } from '@/lib/native/shell';
import { secureStore } from '@/lib/native/secureStore';

export const ACCESS_TOKEN_KEY = 'ql_access_token';
export const REFRESH_TOKEN_KEY = 'ql_refresh_token';

export interface TokenStore {
  get(key: string): Promise<string | null>;
  set(key: string, value: string): Promise<boolean>;
  /** Stores several at once (one write of the credential store). */
  setMany(entries: Readonly<Record<string, string>>): Promise<boolean>;
  /** Its answer (whether the keychain took the removal) is not needed for tokens. */
  remove(key: string): Promise<unknown>;
}

/**
 * A request body: text, or the bytes of the text, or those bytes in parts
 * (some of them possibly held by the program)
 * sent one after another (a large body built without a string, and never
 * joined in the page where the shell's HTTP facility sends it).
 */
export type RequestBody = string | Uint8Array<ArrayBuffer> | readonly (Uint8Array | HeldBytes)[];

export interface RequestOptions {
  method?: string;
  headers?: HeadersInit;
  body?: RequestBody;
}

export interface ApiUser {
  id?: string | number;
  email: string;
  firstName?: string;
  lastName?: string;
  [field: string]: unknown;
}

export interface ApiClientDeps {
  baseUrl: string;
  store: TokenStore;
  inAppWindow: () => boolean;
  /** The shell's HTTP facility (app window). */
  shellFetch: (
    url: string,
    init: { method: string; headers: Record<string, string>; body?: RequestBody },
  ) => Promise<Response>;
  /** The web view's own fetch. */
  webFetch: (url: string, init: RequestInit) => Promise<Response>;
  /** The page's path, and a full page load of another path. */
  currentPath: () => string;
  loadPage: (path: string) => void;
}

export const defaultApiClientDeps: ApiClientDeps = {
  baseUrl: SERVICE_BASE_URL,
  store: secureStore,
  inAppWindow: () => nativeBridge().inAppWindow,
  shellFetch,
  webFetch: (url, init) => window.fetch(url, init),
  currentPath: () => window.location.pathname,
  loadPage: (path) => window.location.assign(path),
};

function headerRecord(init: HeadersInit | undefined): Record<string, string> {
  const out: Record<string, string> = {};
  if (!init) return out;
  new Headers(init).forEach((value, name) => {
    out[name] = value;
  });
  return out;
}

export class ApiClient {
  accessToken: string | null = null;
  readonly accessKey = ACCESS_TOKEN_KEY;
  readonly refreshKey = REFRESH_TOKEN_KEY;
  tokenLoadPromise: Promise<void> | null;
  // Counts every change of the in-memory access token, so that the first
  // read from the credential map cannot overwrite a token set meanwhile.
  private tokenVersion = 0;

  constructor(private readonly deps: ApiClientDeps = defaultApiClientDeps) {
    this.tokenLoadPromise = this.loadAccessToken();
  }

  private url(path: string): string {
    return this.deps.baseUrl + path;
  }

  private keepAccessToken(token: string | null): void {
    this.accessToken = token ? token : null;
    this.tokenVersion += 1;
  }

  async loadAccessToken(): Promise<void> {
    const version = this.tokenVersion;
    try {
      const token = await this.deps.store.get(this.accessKey);
      if (version === this.tokenVersion) this.accessToken = token ? token : null;
    } catch (error) {
      console.error('Could not read the access token:', errorText(error));
    }
  }

  authHeaders(): Record<string, string> {
    return this.accessToken ? { Authorization: `Bearer ${this.accessToken}` } : {};
  }

  private buildHeaders(callerHeaders: HeadersInit | undefined): Record<string, string> {
    const headers = headerRecord(callerHeaders);
    const auth = this.authHeaders();
    if (auth.Authorization) {
      for (const name of Object.keys(headers)) if (name.toLowerCase() === 'authorization') delete headers[name];
      headers.Authorization = auth.Authorization;
    }
    if (this.deps.inAppWindow()) headers['x-native-client'] = 'true';
    return headers;
  }

  private send(path: string, options: RequestOptions): Promise<Response> {
    const headers = this.buildHeaders(options.headers);
    const method = options.method ?? 'GET';
    if (this.deps.inAppWindow()) {
      return this.deps.shellFetch(this.url(path), { method, headers, body: options.body });
    }
    const body = Array.isArray(options.body) ? new Blob(options.body as BlobPart[]) : (options.body as BodyInit | undefined);
    return this.deps.webFetch(this.url(path), { ...options, body, method, headers, credentials: 'include' });
  }

  private signOutAndLeave = async (): Promise<void> => {
    await this.logout();
    if (this.deps.currentPath() !== '/') this.deps.loadPage('/');
  };

  /** A request to the service, after at most one refresh and retry. */
  async request(path: string, options: RequestOptions = {}): Promise<Response> {
    if (this.tokenLoadPromise) {
      await this.tokenLoadPromise;
      this.tokenLoadPromise = null;
    }
    if (!this.accessToken) {
      const refreshToken = await this.deps.store.get(this.refreshKey);
      if (refreshToken) {
        try {
          await this.refresh();
        } catch (error) {
          console.warn('Token refresh before the request failed:', errorText(error));
        }
      }
    }

    const first = await this.send(path, options);
    if (first.status !== 401) return first;

    try {
      await this.refresh();
    } catch (error) {
      if (errorText(error).includes('No refresh token')) return first;
      await this.signOutAndLeave();
      return first;
    }
    const retry = await this.send(path, options);
    if (retry.status === 401) await this.signOutAndLeave();
    return retry;
  }

  async refresh(): Promise<void> {
    const refreshToken = await this.deps.store.get(this.refreshKey);
    if (!refreshToken) throw new Error('No refresh token');
    const response = await this.deps.webFetch(this.url('/api/v1/auth/refresh'), {
      method: 'POST',
      headers: { 'x-native-client': 'true', 'x-refresh-token': refreshToken },
      credentials: 'include',
    });
    if (!response.ok) throw new Error('Refresh failed');
    const data = (await response.json().catch(() => null)) as { accessToken?: unknown; refreshToken?: unknown } | null;
    if (!data || typeof data.accessToken !== 'string' || data.accessToken === '') throw new Error('Refresh failed');
    await this.keepTokens(data.accessToken, data.refreshToken);
  }

  async login(email: string, password: string): Promise<ApiUser> {
    const response = await this.deps.webFetch(this.url('/api/v1/auth/login'), {
      method: 'POST',
      headers: { 'Content-Type': 'application/json', 'x-native-client': 'true' },
      body: JSON.stringify({ email, password }),
    });
    if (!response.ok) throw new Error('Login failed');
    const data = (await response.json().catch(() => null)) as
      | { accessToken?: unknown; refreshToken?: unknown; user?: ApiUser }
      | null;
    if (!data || typeof data.accessToken !== 'string' || data.accessToken === '') throw new Error('Login failed');
    await this.keepTokens(data.accessToken, data.refreshToken);
    return data.user as ApiUser;
  }

  async setTokens(accessToken: string, refreshToken: string): Promise<void> {
    this.keepAccessToken(accessToken);
    await this.deps.store.setMany({ [this.accessKey]: accessToken, [this.refreshKey]: refreshToken });
  }

  /** A new access token, and the refresh token when the answer brought one, kept with one write of the store. */
  private async keepTokens(accessToken: string, refreshToken: unknown): Promise<void> {
    this.keepAccessToken(accessToken);
    const kept: Record<string, string> = { [this.accessKey]: accessToken };
    if (typeof refreshToken === 'string' && refreshToken !== '') kept[this.refreshKey] = refreshToken;
    await this.deps.store.setMany(kept);
  }

  /** Signs out at the service; the tokens are forgotten whatever happens. */
  async logout(): Promise<void> {
    try {
      await this.deps.webFetch(this.url('/api/v1/auth/logout'), {
        method: 'POST',
        headers: this.authHeaders(),
        credentials: 'include',
      });
    } catch (error) {
      console.warn('Sign-out request failed:', errorText(error));
    } finally {
      this.keepAccessToken(null);
      await this.deps.store.remove(this.accessKey);
      await this.deps.store.remove(this.refreshKey);
    }
  }
}
