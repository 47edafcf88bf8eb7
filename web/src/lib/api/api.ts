// `api`: the page's one client of the cloud service, with the typed
// operations the screens call. Endpoints that the screens read themselves are
// reached through `api.request`.
//
// The lists that several views read (sections, shares, the family group,
// cloud documents, notifications) go through the shared request layer:
// identical reads in flight are merged, nothing is kept after an answer, and
// every change made here is reported so the views showing that data fetch
// again.
import { requestKeys, requests as sharedRequests, type Requests } from '@/lib/request';
import { ApiClient, defaultApiClientDeps, type ApiClientDeps } from './client';
import { readJsonOrFail, readJsonOrThrow } from './errors';

const SECTIONS = requestKeys.sections;
const FAMILY = requestKeys.familyGroup;
const CLOUD_DOCUMENTS = requestKeys.cloudDocuments;
const NOTIFICATIONS = requestKeys.notifications;

export { secureStore } from '@/lib/native/secureStore';

const JSON_HEADERS = { 'Content-Type': 'application/json' };
const V1 = '/api/v1/';

function jsonBody(value: unknown): { method: string; headers: Record<string, string>; body: string } {
  return { method: 'POST', headers: JSON_HEADERS, body: JSON.stringify(value) };
}

export type Identifier = string | number;

export interface CloudSection {
  id: Identifier;
  sectionName: string;
  updatedAt: string;
  [field: string]: unknown;
}

export interface SharedSection {
  sectionId: Identifier;
  sectionName: string;
  ownerEmail: string;
  role: string;
  version: number;
  encryptedData: string;
  nonce: string;
  encryptedDek: string;
  [field: string]: unknown;
}

export interface OutgoingShares {
  recipients: { email: string; shares: { shareId: Identifier; sectionName: string; role: string; revoked: boolean }[] }[];
}

export interface ShareRequest {
  recipientEmail: string;
  sectionIds: Identifier[];
  role: 'viewer' | 'suggester';
  encryptedDeksForRecipient: { sectionId: Identifier; encryptedDek: string }[];
}

export interface FamilyMember {
  id: Identifier;
  email: string;
  role: string;
  status: string;
  joinedAt: string | null;
  user?: { firstName?: string; lastName?: string };
  [field: string]: unknown;
}

export interface FamilyGroup {
  memberCount: number;
  maxMembers: number;
  members: FamilyMember[];
  [field: string]: unknown;
}

export interface NotificationRecord {
  id: Identifier;
  type: string;
  title: string;
  message: string;
  read: boolean;
  actionRequired: boolean;
  createdAt: string;
  data?: { token?: string; [field: string]: unknown };
}

export interface CloudDocumentUpload {
  fileName: string;
  fileSize: number;
  mimeType?: string;
  encryptedData: string;
  nonce: string;
  encryptedDek: string;
  category: string;
  sectionName?: string;
  metadata: { uploadedAt: string; label?: string };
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

  // ---- sections (fail with ApiError) --------------------------------------------

  getMySections(): Promise<{ sections: CloudSection[] }> {
    return this.requests.fetch([...SECTIONS, 'mine'], async () => readJsonOrThrow(await this.request(`${V1}sections/mine`)));
  }

  async getSection(id: Identifier): Promise<{ encryptedData: string; nonce: string; [field: string]: unknown }> {
    return readJsonOrThrow(await this.request(`${V1}sections/${id}`));
  }

  /**
   * Uploads one encrypted section. With `announce` false the change is not
   * reported: a caller that uploads several sections in a row reports them
   * once, when it is done.
   */
  async uploadSection(
    section: { sectionName: string; encryptedData: string; nonce: string },
    { announce = true }: { announce?: boolean } = {},
  ): Promise<{ sectionId: Identifier }> {
    const upload = async () => readJsonOrThrow<{ sectionId: Identifier }>(await this.request(`${V1}sections/upload`, jsonBody(section)));
    return announce ? this.requests.mutate([SECTIONS], upload) : upload();
  }

  shareSections(share: ShareRequest): Promise<unknown> {
    return this.requests.mutate([SECTIONS], async () => readJsonOrThrow(await this.request(`${V1}sections/share`, jsonBody(share))));
  }

  getSharedSections(): Promise<{ sections: SharedSection[] }> {
    return this.requests.fetch([...SECTIONS, 'shared'], async () => readJsonOrThrow(await this.request(`${V1}sections/shared`)));
  }

  getOutgoingShares(): Promise<OutgoingShares> {
    return this.requests.fetch([...SECTIONS, 'outgoing'], async () =>
      readJsonOrThrow(await this.request(`${V1}sections/shares/outgoing`)),
    );
  }

  revokeShare(shareId: Identifier): Promise<unknown> {
    return this.requests.mutate([SECTIONS], async () =>
      readJsonOrThrow(await this.request(`${V1}sections/shares/${shareId}/revoke`, jsonBody({}))),
    );
  }

  // ---- family, documents, notifications (fail with a plain error) ------------------

  getFamilyGroup(): Promise<{ familyGroup: FamilyGroup }> {
    return this.requests.fetch(FAMILY, async () => readJsonOrFail(await this.request(`${V1}family`), 'Failed to get family group'));
  }

  createFamilyGroup(): Promise<unknown> {
    return this.requests.mutate([FAMILY], async () =>
      readJsonOrFail(await this.request(`${V1}family/create`, { method: 'POST', headers: JSON_HEADERS }), 'Failed to create family group'),
    );
  }

  inviteFamilyMember(email: string): Promise<unknown> {
    return this.requests.mutate([FAMILY], async () =>
      readJsonOrFail(await this.request(`${V1}family/invite`, jsonBody({ email })), 'Failed to invite member'),
    );
  }

  removeFamilyMember(memberId: Identifier): Promise<unknown> {
    return this.requests.mutate([FAMILY], async () =>
      readJsonOrFail(await this.request(`${V1}family/member/${memberId}`, { method: 'DELETE' }), 'Failed to remove member'),
    );
  }

  async searchUsers(query: string): Promise<{ users: { id: Identifier; name: string; email: string }[] }> {
    return readJsonOrFail(
      await this.request(`${V1}family/search-users?query=${encodeURIComponent(query)}`),
      'Failed to search users',
    );
  }

  acceptFamilyInviteByToken(token: string): Promise<unknown> {
    return this.requests.mutate([FAMILY, NOTIFICATIONS], async () =>
      readJsonOrFail(await this.request(`${V1}family/accept/${token}`, { method: 'POST' }), 'Failed to accept family invite'),
    );
  }

  declineFamilyInviteByToken(token: string): Promise<unknown> {
    return this.requests.mutate([FAMILY, NOTIFICATIONS], async () =>
      readJsonOrFail(await this.request(`${V1}family/decline/${token}`, { method: 'POST' }), 'Failed to decline family invite'),
    );
  }

  getFamilyMemberDocuments(): Promise<{ memberDocuments: Record<string, unknown> }> {
    return this.requests.fetch([...FAMILY, 'documents'], async () =>
      readJsonOrFail(await this.request(`${V1}family/documents/by-member/all`), 'Failed to get member documents'),
    );
  }

  listCloudDocuments(): Promise<{ documents: { fileName: string; category: string; [field: string]: unknown }[] }> {
    return this.requests.fetch(CLOUD_DOCUMENTS, async () => readJsonOrFail(await this.request(`${V1}documents`), 'Failed to list cloud documents'));
  }

  uploadCloudDocument(document: CloudDocumentUpload): Promise<unknown> {
    return this.requests.mutate([CLOUD_DOCUMENTS, [...FAMILY, 'documents']], async () =>
      readJsonOrFail(await this.request(`${V1}documents/upload`, jsonBody(document)), 'Failed to upload cloud document'),
    );
  }

  /** The notifications; none when the service answers 404 or an ok answer that is not JSON. */
  getNotifications(): Promise<NotificationRecord[]> {
    return this.requests.fetch(NOTIFICATIONS, () => this.fetchNotifications());
  }

  private async fetchNotifications(): Promise<NotificationRecord[]> {
    const response = await this.request(`${V1}notifications`);
    if (response.status === 404) return [];
    if (response.ok) {
      const type = response.headers.get('content-type') ?? '';
      if (!type.toLowerCase().includes('json')) return [];
      const body = (await response.json()) as { notifications?: NotificationRecord[] } | null;
      return Array.isArray(body?.notifications) ? body.notifications : [];
    }
    const text = await response.text().catch(() => '');
    let message = '';
    try {
      const body = JSON.parse(text) as { error?: unknown } | null;
      if (body && typeof body.error === 'string') message = body.error;
    } catch {
      message = '';
    }
    throw new Error(message || text || 'Failed to get notifications');
  }

  markNotificationAsRead(id: Identifier): Promise<unknown> {
    return this.requests.mutate([NOTIFICATIONS], async () =>
      readJsonOrFail(await this.request(`${V1}notifications/${id}/read`, { method: 'PUT' }), 'Failed to mark notification as read'),
    );
  }
}

export const api = new CloudApi();
