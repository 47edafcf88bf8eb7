import { describe, expect, it } from 'vitest';
import type { ChecklistTask } from '@/features/checklist';
import type { SavedFile } from '@/features/documents';
import type { ProfileLoad } from '@/features/profile-store';
import { loadDashboard, type DashboardData, type DashboardDeps } from './loadDashboard';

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

describe('loading the dashboard', () => {
  it('reports the profile and checklist first, then the documents, then the five latest activities', async () => {
    const { parts, data } = await load();
    expect(parts.map((part) => Object.keys(part))).toEqual([
      ['profile', 'profilePercent', 'checklist'],
      ['storage', 'events', 'expiring'],
      ['activities'],
    ]);
    expect(data.profilePercent).toBe(5);
    expect(data.checklist).toEqual({ done: 7, total: 14, percent: 50 });
    expect(data.storage.documents).toBe(1);
    expect(data.activities.map((a) => a.id)).toEqual([0, 1, 2, 3, 4]);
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
});
