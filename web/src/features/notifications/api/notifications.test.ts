import { describe, expect, it } from 'vitest';
import { json, signedInClient } from '@/test/fakeService';
import { NotificationsApi } from './notifications';

describe('the notification endpoints', () => {
  it.each([
    ['a 404', () => new Response('', { status: 404 }), []],
    ['an ok answer that is not JSON', () => new Response('<html/>', { status: 200, headers: { 'Content-Type': 'text/html' } }), []],
    ['a list', () => json(200, { notifications: [{ id: 1 }] }), [{ id: 1 }]],
  ])('read notifications from %s', async (_case, answer, expected) => {
    const { client } = signedInClient(answer);
    expect(await new NotificationsApi(client).getNotifications()).toEqual(expected);
  });

  it.each([
    [json(500, { error: 'Database down' }), 'Database down'],
    [new Response('plain failure', { status: 500 }), 'plain failure'],
    [new Response('', { status: 500 }), 'Failed to get notifications'],
  ])('fail a notification fetch with the best text', async (response, message) => {
    const { client } = signedInClient(() => response);
    await expect(new NotificationsApi(client).getNotifications()).rejects.toThrow(message);
  });
});
