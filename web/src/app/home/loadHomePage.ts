/**
 * The home page's module, once the view it opens with has its code too: the
 * home page then shows that view at once, without a spinner (React holds a
 * view back for a moment after its spinner appeared, so as not to flash it).
 * Loading it has no other effect, so it may run ahead of the home page.
 */
export async function loadHomePage() {
  const home = await import('./HomePage');
  await home.preloadHomeView();
  return home;
}

/**
 * Begins reading what the home page's first view (the dashboard) shows, as
 * the home page is being entered: the reads go on while it renders.
 */
export async function prefetchHomeData(): Promise<null> {
  const { prefetchDashboard } = await import('@/features/dashboard');
  prefetchDashboard();
  return null;
}
