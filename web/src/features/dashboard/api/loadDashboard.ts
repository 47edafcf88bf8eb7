// Everything the dashboard shows, read once when it opens: the stored
// profile (its completion, and the statement entries computed from it), the
// checklist, the stored documents and the latest activity. The activity
// comes from the service and is asked for at once, beside the reads on this
// computer, which go one after another (the documents' table exists once the
// profile has been read: they are listed as soon as it has). A step that
// fails leaves its own part empty (logged) and stops none of the others.
import { checklistProgress, loadChecklistTasks, type ChecklistProgress, type ChecklistTask } from '@/features/checklist';
import { loadActivities, type Activity } from '@/features/activity';
import { errorText } from '@/lib/errors';
import { listFiles, type SavedFile } from '@/features/documents';
import { loadProfileResult, type ProfileLoad } from '@/features/profile-store';
import { initializeApp } from '@/lib/native/bridge';
import { profileCompletion } from '../model/completion';
import { calendarEvents, expiringDocuments, storageUsage, type CalendarEvent, type ExpiringDocument, type StorageUsage } from '../model/documents';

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
  loadActivities(): Promise<Activity[]>;
  now(): Date;
}

export const defaultDashboardDeps: DashboardDeps = {
  initializeApp,
  loadProfile: loadProfileResult,
  loadTasks: loadChecklistTasks,
  listFiles: () => listFiles(null, FILES_LIMIT),
  loadActivities,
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

/** The latest activity; a failed read is logged by the activity feature and gives none. */
async function readActivities(deps: DashboardDeps): Promise<Activity[]> {
  return (await deps.loadActivities()).slice(0, ACTIVITIES_SHOWN);
}

/**
 * Reads the parts and reports each as soon as it is there: a slow service
 * holds up only the activity card, and the service's answer waits for
 * nothing on this computer.
 */
export async function loadDashboard(report: (part: Partial<DashboardData>) => void, deps: DashboardDeps = defaultDashboardDeps): Promise<void> {
  const activity = readActivities(deps).then((activities) => report({ activities }));
  const profile = await readProfile(deps);
  // The listing needs only the read to have been made: it is asked for
  // before the profile's figures are computed and shown.
  const listed = readFiles(deps);
  report({
    profile,
    profilePercent: profile ? profileCompletion(profile) : 0,
    checklist: checklistProgress(deps.loadTasks()),
  });
  const files = await listed;
  report({ storage: storageUsage(files), events: calendarEvents(files), expiring: expiringDocuments(files, deps.now()) });
  await activity;
}

/** A load of the dashboard begun ahead of the view that shows it. */
export interface DashboardLoad {
  /** Settles when every part has been reported (or dropped). */
  readonly done: Promise<void>;
  /** Settles when the reads on this computer are done: the documents' part has been reported (or the load ended). */
  readonly localReads: Promise<void>;
  /**
   * Hands the parts reported so far to `report`, and the later ones as they
   * come, until the answered function is called (later parts are dropped).
   */
  subscribe(report: (part: Partial<DashboardData>) => void): () => void;
}

/** Begins `loadDashboard` now and keeps what it reports until someone subscribes. */
export function beginDashboardLoad(deps: DashboardDeps = defaultDashboardDeps): DashboardLoad {
  const waiting: Partial<DashboardData>[] = [];
  let listener: ((part: Partial<DashboardData>) => void) | null = null;
  let localDone = () => {};
  const localReads = new Promise<void>((resolve) => (localDone = resolve));
  const done = loadDashboard((part) => {
    if (listener) listener(part);
    else waiting.push(part);
    if ('storage' in part) localDone();
  }, deps).finally(localDone);
  return {
    done,
    localReads,
    subscribe(report) {
      for (const part of waiting.splice(0)) report(part);
      listener = report;
      return () => {
        if (listener === report) listener = null;
      };
    },
  };
}

/** Entries of the home page this close together share one load (a sign-in may enter it twice in a row). */
export const AHEAD_SHARED_MS = 1_000;

let ahead: { load: DashboardLoad; at: number } | null = null;

/**
 * Begins the dashboard's load ahead of its view, while the home page (which
 * opens with it) is being entered: the view that appears next takes it.
 * Answers that load.
 */
export function prefetchDashboard(deps: DashboardDeps = defaultDashboardDeps): DashboardLoad {
  const at = deps.now().getTime();
  if (!ahead || at - ahead.at >= AHEAD_SHARED_MS) ahead = { load: beginDashboardLoad(deps), at };
  return ahead.load;
}

/** The load begun ahead for this view, once; otherwise a new one. */
export function takeDashboardLoad(deps: DashboardDeps = defaultDashboardDeps): DashboardLoad {
  const load = ahead?.load ?? beginDashboardLoad(deps);
  ahead = null;
  return load;
}
