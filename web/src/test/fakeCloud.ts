// An in-memory cloud service for the unit tests of the cloud copy and
// sharing: the section endpoints and the envelope upload, with every
// request recorded and failures that a test can ask for.
import { CloudApi } from '@/lib/api/api';
import { Requests } from '@/lib/request';
import { fakeDeps, json, MemoryTokens, type SeenRequest } from './fakeService';

export interface StoredSection {
  id: string;
  sectionName: string;
  encryptedData: string;
  nonce: string;
  version: number;
  updatedAt: string;
  createdAt: string;
}

export class FakeCloud {
  readonly sections: StoredSection[] = [];
  readonly envelopes: Record<string, unknown>[] = [];
  readonly bodies: { method: string; path: string; body: unknown }[] = [];
  /** Answers with this status (and body) for requests whose "METHOD path" starts with the key, once each. */
  readonly failures = new Map<string, { status: number; body?: unknown }>();
  now = () => new Date().toISOString();
  private nextId = 1;
  readonly api: CloudApi;
  readonly requests = new Requests();
  readonly seen: SeenRequest[];

  constructor() {
    const tokens = new MemoryTokens();
    tokens.values.set('ql_access_token', 'token');
    const { deps, seen } = fakeDeps((request) => this.answer(request), { tokens, inApp: true });
    this.seen = seen;
    this.api = new CloudApi(deps, this.requests);
  }

  /** "GET /api/v1/sections/mine" and so on, in order. */
  get log(): string[] {
    return this.seen.map((request) => `${request.method} ${new URL(request.url).pathname}`);
  }

  addSection(sectionName: string, updatedAt: string, encryptedData = 'x', nonce = 'n'): StoredSection {
    const section = { id: `s${this.nextId++}`, sectionName, encryptedData, nonce, version: 1, updatedAt, createdAt: updatedAt };
    this.sections.push(section);
    return section;
  }

  private answer(request: SeenRequest): Response {
    const url = new URL(request.url);
    const line = `${request.method} ${url.pathname}`;
    const body = request.body ? (JSON.parse(request.body) as Record<string, unknown>) : undefined;
    this.bodies.push({ method: request.method, path: url.pathname, body });
    for (const [prefix, failure] of this.failures) {
      if (line.startsWith(prefix)) {
        this.failures.delete(prefix);
        return json(failure.status, failure.body ?? { error: 'Injected failure' });
      }
    }
    const path = url.pathname.replace('/api/v1/', '');
    if (request.method === 'GET' && path === 'sections/mine') {
      return json(200, { sections: this.sections.map(({ encryptedData: _d, nonce: _n, ...rest }) => rest) });
    }
    if (request.method === 'POST' && path === 'sections/upload') {
      const { sectionName, encryptedData, nonce } = body as { sectionName: string; encryptedData: string; nonce: string };
      let section = this.sections.find((candidate) => candidate.sectionName === sectionName);
      if (section) Object.assign(section, { encryptedData, nonce, version: section.version + 1, updatedAt: this.now() });
      else section = this.addSection(sectionName, this.now(), encryptedData, nonce);
      return json(200, { sectionId: section.id, version: section.version });
    }
    if (request.method === 'POST' && path === 'cloud-sync/upload') {
      this.envelopes.push(body ?? {});
      return json(200, { success: true });
    }
    const one = /^sections\/([^/]+)$/.exec(path);
    if (request.method === 'GET' && one) {
      const section = this.sections.find((candidate) => candidate.id === one[1]);
      return section ? json(200, section) : json(404, { error: 'Section not found' });
    }
    return json(404, { error: 'Not found' });
  }
}
