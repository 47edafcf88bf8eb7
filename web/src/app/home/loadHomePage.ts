type DashboardModule = typeof import('@/features/dashboard');

/** The dashboard's module once it has been loaded (with the home page, or by a first prefetch). */
let dashboard: DashboardModule | null = null;

async function loadDashboardModule(): Promise<DashboardModule> {
  return (dashboard ??= await import('@/features/dashboard'));
}

/**
 * The home page's module, once the view it opens with has its code too: the
 * home page then shows that view at once, without a spinner (React holds a
 * view back for a moment after its spinner appeared, so as not to flash it).
 * Loading it has no other effect, so it may run ahead of the home page.
 */
export async function loadHomePage() {
  const home = await import('./HomePage');
  await Promise.all([home.preloadHomeView(), loadDashboardModule()]);
  return home;
}

/**
 * Begins reading what the home page's first view (the dashboard) shows, as
 * the home page is being entered: the reads go on while it renders. When
 * the home page was loaded ahead, they begin in this very call (a dynamic
 * import answers only in a later task, which waits behind the rendering of
 * the sign-in).
 */
export async function prefetchHomeData(): Promise<null> {
  firstReads = (dashboard ?? (await loadDashboardModule())).prefetchDashboard().done;
  return null;
}

/** How long the home page's own requests wait for the first view's reads at the most. */
export const FIRST_READS_WAIT_MS = 2_000;

let firstReads: Promise<void> = Promise.resolve();

/**
 * Settles once the reads begun for the home page's first view are done (at
 * once when none were begun), or after `FIRST_READS_WAIT_MS` at the latest.
 * The home page's own requests (the notifications, the palette's documents)
 * wait for it: the native side answers one call at a time, on the loop that
 * also carries the service's requests, and the first view's figures come
 * first.
 */
export function afterFirstReads(): Promise<void> {
  return Promise.race([firstReads.catch(() => {}), new Promise<void>((resolve) => setTimeout(resolve, FIRST_READS_WAIT_MS))]);
}
