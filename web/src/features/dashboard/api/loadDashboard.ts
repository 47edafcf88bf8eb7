// Everything the dashboard shows, read once when it opens, one step after
// another: the stored profile (its completion, and the statement entries
// computed from it), the checklist, the stored documents and the latest
// activity. A step that fails leaves its own part empty (logged) and
// stops none of the others.
import { checklistProgress, loadChecklistTasks, type ChecklistProgress, type ChecklistTask } from '@/features/checklist';
import { api } from '@/lib/api/api';
import { errorText } from '@/lib/errors';
import { initializeApp, listFiles, loadProfileResult, type ProfileLoad, type SavedFile } from '@/lib/native/bridge';
import { profileCompletion } from '../model/completion';
import { calendarEvents, expiringDocuments, storageUsage, type CalendarEvent, type ExpiringDocument, type StorageUsage } from '../model/documents';
import type { Activity } from '../model/recentActivity';

export const FILES_LIMIT = 1000;
export const ACTIVITIES_SHOWN = 5;

export interface DashboardData {
  /** The stored profile; null when it could not be read (then nothing is computed from it). */
  profile: Record<string, unknown> | null;
  profilePercent: number;
  checklist: ChecklistProgress;
  storage: StorageUsage;
  events: CalendarEvent[];
  expiring: ExpiringDocument[];
  activities: Activity[];
}

export interface DashboardDeps {
  initializeApp(): Promise<void>;
  loadProfile(): Promise<ProfileLoad>;
  loadTasks(): ChecklistTask[];
  listFiles(): Promise<SavedFile[]>;
  fetchActivity(): Promise<Response>;
  now(): Date;
}

export const defaultDashboardDeps: DashboardDeps = {
  initializeApp,
  loadProfile: loadProfileResult,
  loadTasks: loadChecklistTasks,
  listFiles: () => listFiles(null, FILES_LIMIT),
  fetchActivity: () => api.request('/api/v1/activity'),
  now: () => new Date(),
};

async function readProfile(deps: DashboardDeps): Promise<Record<string, unknown> | null> {
  try {
    await deps.initializeApp();
    const loaded = await deps.loadProfile();
    if (!loaded.ok) {
      console.error('The dashboard could not read the profile:', loaded.error);
      return null;
    }
    return loaded.profile ?? {};
  } catch (error) {
    console.error('The dashboard could not read the profile:', errorText(error));
    return null;
  }
}

async function readFiles(deps: DashboardDeps): Promise<SavedFile[]> {
  try {
    return await deps.listFiles();
  } catch (error) {
    console.error('The dashboard could not list the documents:', errorText(error));
    return [];
  }
}

async function readActivities(deps: DashboardDeps): Promise<Activity[]> {
  try {
    const response = await deps.fetchActivity();
    if (!response.ok) {
      console.error(`The activity could not be read: status ${response.status}`);
      return [];
    }
    const body = (await response.json()) as { activities?: unknown } | null;
    return Array.isArray(body?.activities) ? (body.activities.slice(0, ACTIVITIES_SHOWN) as Activity[]) : [];
  } catch (error) {
    console.error('The activity could not be read:', errorText(error));
    return [];
  }
}

/**
 * Reads the parts in turn and reports each as soon as it is there, so a
 * slow service holds up only the activity card.
 */
export async function loadDashboard(report: (part: Partial<DashboardData>) => void, deps: DashboardDeps = defaultDashboardDeps): Promise<void> {
  const profile = await readProfile(deps);
  report({
    profile,
    profilePercent: profile ? profileCompletion(profile) : 0,
    checklist: checklistProgress(deps.loadTasks()),
  });
  const files = await readFiles(deps);
  report({ storage: storageUsage(files), events: calendarEvents(files), expiring: expiringDocuments(files, deps.now()) });
  report({ activities: await readActivities(deps) });
}
