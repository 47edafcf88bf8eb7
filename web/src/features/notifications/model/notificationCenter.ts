// NotificationCenter: the page's store of notifications. It polls the
// service every 30,000 ms from the moment it starts; listeners get the list
// (newest first) at once and after every change. Fetch failures keep the
// previous list and are not shown.
import type { Identifier } from '@/lib/api/api';
import type { NotificationRecord } from '../api/notifications';
import { errorText } from '@/lib/errors';

export const NOTIFICATION_POLL_MS = 30000;

export interface NotificationApi {
  getNotifications(): Promise<NotificationRecord[]>;
  markNotificationAsRead(id: Identifier): Promise<unknown>;
  acceptFamilyInviteByToken(token: string): Promise<unknown>;
  declineFamilyInviteByToken(token: string): Promise<unknown>;
}

export type NotificationListener = (notifications: readonly NotificationRecord[]) => void;

function time(record: NotificationRecord): number {
  const at = Date.parse(record.createdAt);
  return Number.isNaN(at) ? Number.NEGATIVE_INFINITY : at;
}

export function newestFirst(records: readonly NotificationRecord[]): NotificationRecord[] {
  return [...records].sort((a, b) => time(b) - time(a));
}

export class NotificationCenter {
  private notifications: NotificationRecord[] = [];
  private readonly listeners = new Set<NotificationListener>();
  private timer: ReturnType<typeof setInterval> | null = null;
  // Fetches may overlap; only a newer one than the last applied may replace the list.
  private fetchSeq = 0;
  private appliedSeq = 0;

  constructor(
    private readonly api: NotificationApi,
    private readonly intervalMs: number = NOTIFICATION_POLL_MS,
  ) {}

  subscribe(listener: NotificationListener): () => void {
    this.listeners.add(listener);
    listener(this.notifications);
    return () => {
      this.listeners.delete(listener);
    };
  }

  private publish(): void {
    for (const listener of this.listeners) listener(this.notifications);
  }

  async fetchNotifications(): Promise<void> {
    const seq = ++this.fetchSeq;
    try {
      const records = await this.api.getNotifications();
      if (seq < this.appliedSeq) return;
      this.appliedSeq = seq;
      this.notifications = newestFirst(records);
      this.publish();
    } catch (error) {
      console.debug('Notifications could not be fetched:', errorText(error));
    }
  }

  async markAsRead(id: Identifier): Promise<void> {
    try {
      await this.api.markNotificationAsRead(id);
    } catch (error) {
      console.error('Could not mark the notification as read:', errorText(error));
      return;
    }
    this.notifications = this.notifications.map((n) => (n.id === id ? { ...n, read: true } : n));
    this.publish();
  }

  async acceptFamilyInvite(notificationId: Identifier, token: string): Promise<void> {
    await this.api.acceptFamilyInviteByToken(token);
    await this.markAsRead(notificationId);
    await this.fetchNotifications();
  }

  async declineFamilyInvite(notificationId: Identifier, token: string): Promise<void> {
    await this.api.declineFamilyInviteByToken(token);
    await this.markAsRead(notificationId);
    await this.fetchNotifications();
  }

  getUnreadCount(): number {
    return this.notifications.filter((n) => !n.read).length;
  }

  startPolling(): void {
    if (this.timer !== null) return;
    void this.fetchNotifications();
    this.timer = setInterval(() => void this.fetchNotifications(), this.intervalMs);
  }

  stop(): void {
    if (this.timer !== null) clearInterval(this.timer);
    this.timer = null;
  }
}
