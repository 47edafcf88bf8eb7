// `api`: the page's one client of the cloud service. Each feature keeps its
// own endpoints and their types in its api/, as an `Endpoints` over this
// client; endpoints that a screen reads once are reached through
// `api.request`.
//
// The lists that several views read (sections, shares, the family group,
// cloud documents, notifications) go through the shared request layer:
// identical reads in flight are merged, nothing is kept after an answer, and
// every change is reported so the views showing that data fetch again.
import { requestKeys, requests as sharedRequests, type Requests } from '@/lib/request';
import { ApiClient, defaultApiClientDeps, type ApiClientDeps, type RequestOptions } from './client';

export { secureStore } from '@/lib/native/secureStore';

/** The id of a record of the cloud service. */
export type Identifier = string | number;

export const JSON_HEADERS = { 'Content-Type': 'application/json' };
export const V1 = '/api/v1/';

export function jsonBody(value: unknown): { method: string; headers: Record<string, string>; body: string } {
  return { method: 'POST', headers: JSON_HEADERS, body: JSON.stringify(value) };
}

export class CloudApi extends ApiClient {
  constructor(
    deps: ApiClientDeps = defaultApiClientDeps,
    private readonly requests: Requests = sharedRequests,
  ) {
    super(deps);
  }

  // A request for one account must never answer another: signing in or out
  // counts as a change of everything the layer holds.
  private accountChanged(): void {
    this.requests.changed(...Object.values(requestKeys));
  }

  override async login(email: string, password: string) {
    try {
      return await super.login(email, password);
    } finally {
      this.accountChanged();
    }
  }

  override async setTokens(accessToken: string, refreshToken: string): Promise<void> {
    try {
      await super.setTokens(accessToken, refreshToken);
    } finally {
      this.accountChanged();
    }
  }

  override async logout(): Promise<void> {
    try {
      await super.logout();
    } finally {
      this.accountChanged();
    }
  }
}

export const api = new CloudApi();

/**
 * A feature's endpoints of the cloud service: their requests go through a
 * client (the page's, unless a test gives another) and their shared lists
 * through a request layer (likewise).
 */
export abstract class Endpoints {
  constructor(
    private readonly client: Pick<ApiClient, 'request'> = api,
    protected readonly requests: Requests = sharedRequests,
  ) {}

  /** A request to the service, through the client. */
  request(path: string, options?: RequestOptions): Promise<Response> {
    return this.client.request(path, options);
  }
}
