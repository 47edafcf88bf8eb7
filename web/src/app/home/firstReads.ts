// The first reads of the home page: what its first view (the dashboard)
// shows is read as the page is entered, and the home page's own work waits
// for those reads. The promises live here alone; the router's loader starts
// them, and the home page and its sidebar only wait for them (this module
// imports none of the home page's files, so none of them imports another in
// a circle).
type DashboardModule = typeof import('@/features/dashboard');

/** The dashboard's module once it has been loaded (with the home page, or by a first prefetch). */
let dashboard: DashboardModule | null = null;

/** Loads the dashboard's module (once). */
export async function loadDashboardModule(): Promise<DashboardModule> {
  return (dashboard ??= await import('@/features/dashboard'));
}

/** How long entering the home page waits for the first view's reads on this computer at the most. */
export const LOCAL_READS_WAIT_MS = 1_000;

/** How long the home page's own work waits for the first view's reads at the most. */
export const FIRST_READS_WAIT_MS = 2_000;

let firstReads: Promise<void> = Promise.resolve();
let localReads: Promise<void> = Promise.resolve();

/** Settles when `promise` does, or after `ms` at the latest. */
function within(promise: Promise<void>, ms: number): Promise<void> {
  return Promise.race([promise.catch(() => {}), new Promise<void>((resolve) => setTimeout(resolve, ms))]);
}

/**
 * Begins reading what the home page's first view (the dashboard) shows, as
 * the home page is being entered. When the home page was loaded ahead, they
 * begin in this very call (a dynamic import answers only in a later task,
 * which waits behind the rendering of the sign-in). The page is entered
 * once the reads on this computer are done (the stored profile and the
 * documents; `LOCAL_READS_WAIT_MS` at the most): its first paint then shows
 * every figure but the service's activity, whose answer is not kept waiting
 * behind a second rendering of the whole page.
 */
export async function prefetchHomeData(): Promise<null> {
  const load = (dashboard ?? (await loadDashboardModule())).prefetchDashboard();
  firstReads = load.done;
  localReads = load.localReads;
  await within(load.localReads, LOCAL_READS_WAIT_MS);
  return null;
}

/**
 * Settles once the reads begun for the home page's first view are done (at
 * once when none were begun), or after `FIRST_READS_WAIT_MS` at the latest.
 * The home page's own requests (the notifications, the palette's documents)
 * wait for it: the native side answers one call at a time, on the loop that
 * also carries the service's requests, and the first view's figures come
 * first.
 */
export function afterFirstReads(): Promise<void> {
  return within(firstReads, FIRST_READS_WAIT_MS);
}

/**
 * Settles once the first view's reads on this computer are done (its
 * figures are then all in, but for the service's activity), or after
 * `FIRST_READS_WAIT_MS` at the latest: the sidebar's entries are drawn then.
 */
export function afterLocalReads(): Promise<void> {
  return within(localReads, FIRST_READS_WAIT_MS);
}
