import { describe, expect, it } from 'vitest';
import type { ChecklistTask } from '@/features/checklist';
import type { SavedFile } from '@/features/documents';
import type { ProfileLoad } from '@/features/profile-store';
import { beginDashboardLoad, loadDashboard, prefetchDashboard, takeDashboardLoad, type DashboardData, type DashboardDeps } from './loadDashboard';

const tasks = (done: number, total: number) =>
  Array.from({ length: total }, (_, i) => ({ id: `t${i}`, completed: i < done }) as ChecklistTask);

function deps(overrides: Partial<DashboardDeps> = {}): DashboardDeps {
  return {
    initializeApp: async () => {},
    loadProfile: async (): Promise<ProfileLoad> => ({ ok: true, profile: { 'personal.fullName': 'Ana', 'contact.email': 'a@b.c' } }),
    loadTasks: () => tasks(7, 14),
    listFiles: async (): Promise<SavedFile[]> => [{ id: 1, original_name: 'a.pdf', size: 1024 }],
    loadActivities: async () => Array.from({ length: 7 }, (_, i) => ({ id: i, eventType: 'login', createdAt: '' })),
    now: () => new Date('2026-03-10T12:00:00Z'),
    ...overrides,
  };
}

async function load(overrides: Partial<DashboardDeps> = {}) {
  const parts: Partial<DashboardData>[] = [];
  await loadDashboard((part) => parts.push(part), deps(overrides));
  return { parts, data: Object.assign({}, ...parts) as DashboardData };
}

/** A promise and the function that settles it. */
function held<T>() {
  let resolve: (value: T) => void = () => {};
  const promise = new Promise<T>((settle) => (resolve = settle));
  return { promise, resolve };
}

describe('loading the dashboard', () => {
  it('reports the profile and checklist, then the documents, and the five latest activities, each as it arrives', async () => {
    const { parts, data } = await load();
    const kinds = parts.map((part) => Object.keys(part));
    expect(kinds).toHaveLength(3);
    expect(kinds).toEqual(expect.arrayContaining([['profile', 'profilePercent', 'checklist'], ['storage', 'events', 'expiring'], ['activities']]));
    expect(kinds.findIndex((keys) => keys.includes('profile'))).toBeLessThan(kinds.findIndex((keys) => keys.includes('storage')));
    expect(data.profilePercent).toBe(5);
    expect(data.checklist).toEqual({ done: 7, total: 14, percent: 50 });
    expect(data.storage.documents).toBe(1);
    expect(data.activities.map((a) => a.id)).toEqual([0, 1, 2, 3, 4]);
  });

  it('asks the service for the activity at once, and a slow answer holds up only the activity', async () => {
    const profileRead = held<ProfileLoad>();
    const activities = held<never[]>();
    const asked: string[] = [];
    const parts: Partial<DashboardData>[] = [];
    const loading = loadDashboard(
      (part) => parts.push(part),
      deps({
        loadProfile: () => (asked.push('profile'), profileRead.promise),
        loadActivities: () => (asked.push('activity'), activities.promise),
      }),
    );
    await Promise.resolve();
    expect(asked).toEqual(['activity', 'profile']);
    profileRead.resolve({ ok: true, profile: {} });
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(parts.map((part) => Object.keys(part)[0])).toEqual(['profile', 'storage']);
    activities.resolve([]);
    await loading;
    expect(parts.at(-1)).toEqual({ activities: [] });
  });

  it('asks for the documents as soon as the profile has been read, before its figures are worked out and reported', async () => {
    const steps: string[] = [];
    await loadDashboard(
      (part) => steps.push(`report ${Object.keys(part)[0]}`),
      deps({ listFiles: async () => (steps.push('list'), []), loadTasks: () => (steps.push('tasks'), tasks(0, 1)) }),
    );
    expect(steps.filter((step) => step !== 'report activities')).toEqual(['list', 'tasks', 'report profile', 'report storage']);
  });

  it('takes a profile that was never stored as empty', async () => {
    const { data } = await load({ loadProfile: async () => ({ ok: true, profile: null }) });
    expect(data.profile).toEqual({});
    expect(data.profilePercent).toBe(0);
  });

  it('leaves only the failing part empty', async () => {
    const { data } = await load({
      loadProfile: async () => ({ ok: false, error: 'file is not a database' }),
      listFiles: async () => Promise.reject('no such table: files'),
      loadActivities: async () => [],
    });
    // no profile: nothing is computed from it, and the checklist still counts
    expect(data).toMatchObject({ profile: null, profilePercent: 0, checklist: { done: 7, total: 14 }, activities: [] });
    expect(data.storage).toMatchObject({ documents: 0, sizeText: '0.0 MB of 1 GB' });
  });

  it('keeps what a load begun ahead reports until the view subscribes, and drops what comes after it unsubscribed', async () => {
    const activities = held<never[]>();
    const load = beginDashboardLoad(deps({ loadActivities: () => activities.promise }));
    await new Promise((resolve) => setTimeout(resolve, 0));
    const seen: Partial<DashboardData>[] = [];
    const stop = load.subscribe((part) => seen.push(part));
    expect(seen.map((part) => Object.keys(part)[0])).toEqual(['profile', 'storage']);
    stop();
    activities.resolve([]);
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(seen).toHaveLength(2);
  });

  it('tells when the reads on this computer are done, whether or not they succeed', async () => {
    const cases: { name: string; loadProfile: DashboardDeps['loadProfile']; listFiles: DashboardDeps['listFiles'] }[] = [
      { name: 'both answer', loadProfile: async () => ({ ok: true, profile: {} }), listFiles: async () => [] },
      { name: 'both fail', loadProfile: () => Promise.reject(new Error('no key')), listFiles: () => Promise.reject(new Error('no such table')) },
    ];
    for (const { name, loadProfile, listFiles } of cases) {
      const profile = held<void>();
      const files = held<void>();
      const activities = held<never[]>();
      const steps: string[] = [];
      const load = beginDashboardLoad(
        deps({
          loadProfile: async () => (await profile.promise, loadProfile()),
          listFiles: async () => (await files.promise, listFiles()),
          loadActivities: () => activities.promise,
        }),
      );
      void load.localReads.then(() => steps.push('local reads'));
      const settle = () => new Promise((resolve) => setTimeout(resolve, 0));
      await settle();
      expect(steps, name).toEqual([]);
      profile.resolve();
      await settle();
      expect(steps, name).toEqual([]);
      files.resolve();
      await settle();
      // The service's activity is still out: the reads on this computer are done all the same.
      expect(steps, name).toEqual(['local reads']);
      activities.resolve([]);
      await load.done;
    }
  });

  it('gives the view the load begun ahead once, and a new one after that', async () => {
    let reads = 0;
    let now = Date.parse('2026-03-10T12:00:00Z');
    const counting = deps({ loadProfile: async () => (reads++, { ok: true, profile: {} }), now: () => new Date(now) });
    prefetchDashboard(counting);
    // The home page entered twice in a row (as a sign-in may) shares the load.
    now += 10;
    prefetchDashboard(counting);
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(reads).toBe(1);
    const seen: Partial<DashboardData>[] = [];
    takeDashboardLoad(counting).subscribe((part) => seen.push(part));
    expect(seen.map((part) => Object.keys(part)[0])).toEqual(['activities', 'profile', 'storage']);
    takeDashboardLoad(counting);
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(reads).toBe(2);
  });
});
