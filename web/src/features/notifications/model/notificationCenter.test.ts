import { afterEach, describe, expect, it, vi } from 'vitest';
import type { NotificationRecord } from '../api/notifications';
import { NotificationCenter, type NotificationApi } from './notificationCenter';

function note(id: number, createdAt: string, read = false): NotificationRecord {
  return { id, type: 'info', title: `n${id}`, message: '', read, actionRequired: false, createdAt };
}

function fakeApi(overrides: Partial<NotificationApi> = {}): NotificationApi {
  return {
    getNotifications: vi.fn(async () => []),
    markNotificationAsRead: vi.fn(async () => ({})),
    acceptFamilyInviteByToken: vi.fn(async () => ({})),
    declineFamilyInviteByToken: vi.fn(async () => ({})),
    ...overrides,
  };
}

describe('notification center', () => {
  afterEach(() => vi.useRealTimers());

  it('polls at once and every 30,000 ms, newest first', async () => {
    vi.useFakeTimers();
    const list = [note(1, '2026-01-01T00:00:00Z'), note(2, '2026-02-01T00:00:00Z'), note(3, 'not a date')];
    const api = fakeApi({ getNotifications: vi.fn(async () => list) });
    const center = new NotificationCenter(api);
    const seen: number[][] = [];
    center.subscribe((records) => seen.push(records.map((r) => Number(r.id))));
    center.startPolling();
    await vi.advanceTimersByTimeAsync(0);
    expect(api.getNotifications).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(30_000);
    expect(api.getNotifications).toHaveBeenCalledTimes(2);
    expect(seen[0]).toEqual([]);
    expect(seen[1]).toEqual([2, 1, 3]);
    center.stop();
    await vi.advanceTimersByTimeAsync(60_000);
    expect(api.getNotifications).toHaveBeenCalledTimes(2);
  });

  it('keeps the previous list when a fetch fails', async () => {
    const getNotifications = vi.fn().mockResolvedValueOnce([note(1, '2026-01-01T00:00:00Z')]).mockRejectedValueOnce(new Error('down'));
    const center = new NotificationCenter(fakeApi({ getNotifications }));
    await center.fetchNotifications();
    await center.fetchNotifications();
    expect(center.getUnreadCount()).toBe(1);
  });

  it('shows the latest fetch when an older one answers last', async () => {
    let answerOld: (records: NotificationRecord[]) => void = () => {};
    const getNotifications = vi
      .fn()
      .mockImplementationOnce(() => new Promise<NotificationRecord[]>((resolve) => (answerOld = resolve)))
      .mockResolvedValueOnce([note(2, '2026-01-02T00:00:00Z')]);
    const center = new NotificationCenter(fakeApi({ getNotifications }));
    const older = center.fetchNotifications();
    await center.fetchNotifications();
    answerOld([note(1, '2026-01-01T00:00:00Z')]);
    await older;
    const ids: unknown[] = [];
    center.subscribe((records) => ids.push(...records.map((r) => r.id)));
    expect(ids).toEqual([2]);
  });

  it('marks a notification read only when the service agreed', async () => {
    const markNotificationAsRead = vi.fn().mockResolvedValueOnce({}).mockRejectedValueOnce(new Error('no'));
    const center = new NotificationCenter(
      fakeApi({ getNotifications: async () => [note(1, '2026-01-01T00:00:00Z'), note(2, '2026-01-02T00:00:00Z')], markNotificationAsRead }),
    );
    await center.fetchNotifications();
    await center.markAsRead(1);
    await center.markAsRead(2);
    expect(center.getUnreadCount()).toBe(1);
  });

  it('answers a family invitation, marks it read and fetches again', async () => {
    const api = fakeApi();
    const center = new NotificationCenter(api);
    await center.acceptFamilyInvite(5, 'tok');
    expect(api.acceptFamilyInviteByToken).toHaveBeenCalledWith('tok');
    expect(api.markNotificationAsRead).toHaveBeenCalledWith(5);
    expect(api.getNotifications).toHaveBeenCalledTimes(1);
    const failing = new NotificationCenter(fakeApi({ declineFamilyInviteByToken: async () => Promise.reject(new Error('gone')) }));
    await expect(failing.declineFamilyInvite(5, 'tok')).rejects.toThrow('gone');
  });
});
