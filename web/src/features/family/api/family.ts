// The family endpoints of the cloud service: the group, its members and
// invitations. They fail with a plain error.
import { Endpoints, JSON_HEADERS, jsonBody, V1, type Identifier } from '@/lib/api/api';
import { readJsonOrFail } from '@/lib/api/errors';
import { requestKeys } from '@/lib/request';

const FAMILY = requestKeys.familyGroup;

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

export class FamilyApi extends Endpoints {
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
}

export const familyApi = new FamilyApi();
