// The notification endpoints of the cloud service, and the answers to the
// family group's invitations that come as notifications.
import { Endpoints, V1, type Identifier } from '@/lib/api/api';
import { readJsonOrFail } from '@/lib/api/errors';
import { requestKeys } from '@/lib/request';

const NOTIFICATIONS = requestKeys.notifications;
const FAMILY = requestKeys.familyGroup;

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

export class NotificationsApi extends Endpoints {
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

  markNotificationAsRead(id: Identifier): Promise<unknown> {
    return this.requests.mutate([NOTIFICATIONS], async () =>
      readJsonOrFail(await this.request(`${V1}notifications/${id}/read`, { method: 'PUT' }), 'Failed to mark notification as read'),
    );
  }
}

export const notificationsApi = new NotificationsApi();
