import { useEffect } from 'react';
import { Outlet } from 'react-router';
import { Toaster } from 'sonner';
import { TooltipProvider } from '@/components/ui/tooltip';
import { AuthProvider, DeepLinkHandler } from '@/features/auth';
import { ProfileDataProvider } from '@/features/profile-data';
import { ThemeProvider } from '@/features/theme';
import { AppearanceApplier } from './AppearanceApplier';
import { loadHomePage } from './home/loadHomePage';
import { UpdateBanner } from './UpdateBanner';

/** Runs `task` when the browser is next idle (or soon, where it cannot tell); answers a function that cancels it. */
function whenIdle(task: () => void): () => void {
  if (typeof window.requestIdleCallback === 'function') {
    const handle = window.requestIdleCallback(task, { timeout: 2_000 });
    return () => window.cancelIdleCallback(handle);
  }
  const timer = setTimeout(task, 200);
  return () => clearTimeout(timer);
}

/**
 * Wraps every page but the print page: the theme, the sign-in context (with
 * its account check), the statement entries, the toasts, the update banner
 * and the deep-link handler.
 */
export default function RootLayout() {
  // The home page and the view it opens with are loaded ahead once the first
  // page has shown and the browser is idle: the sign-in (or the account check
  // of a page load) then waits for no code.
  useEffect(() => whenIdle(() => void loadHomePage()), []);
  return (
    <ThemeProvider>
      <AuthProvider>
        <ProfileDataProvider>
          <TooltipProvider delayDuration={300}>
            <AppearanceApplier />
            <Outlet />
            <Toaster theme="system" className="toaster group" richColors closeButton />
            <UpdateBanner />
            <DeepLinkHandler />
          </TooltipProvider>
        </ProfileDataProvider>
      </AuthProvider>
    </ThemeProvider>
  );
}
