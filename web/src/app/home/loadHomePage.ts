// Loading the home page's code: its module and the view it opens with. Only
// the router and the root layout import this file; the home page's files
// import none of it (their timing is in firstReads.ts).
import { loadDashboardModule } from './firstReads';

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
