import { afterEach, describe, expect, it, vi } from 'vitest';
import { api } from '@/lib/api/api';
import { loadActivities } from './activity';

afterEach(() => vi.restoreAllMocks());

describe('loadActivities', () => {
  it('gives the events of the answer, leaving out entries that are no event', async () => {
    const events = [{ id: 1, eventType: 'login', createdAt: '2026-03-10T12:00:00Z' }, { id: 2 }];
    vi.spyOn(api, 'request').mockResolvedValue(new Response(JSON.stringify({ activities: events }), { status: 200 }));
    expect(await loadActivities()).toEqual([events[0]]);
  });

  it.each([
    ['a refused request', () => Promise.resolve(new Response(JSON.stringify({ error: 'down' }), { status: 503 }))],
    ['an answer without a list', () => Promise.resolve(new Response('{}', { status: 200 }))],
    ['a request that fails', () => Promise.reject(new TypeError('Failed to fetch'))],
  ])('gives none for %s', async (_, answer) => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    vi.spyOn(api, 'request').mockImplementation(answer);
    expect(await loadActivities()).toEqual([]);
  });
});
