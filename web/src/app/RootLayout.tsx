import { Outlet } from 'react-router';
import { Toaster } from 'sonner';
import { TooltipProvider } from '@/components/ui/tooltip';
import { AuthProvider, DeepLinkHandler } from '@/features/auth';
import { ProfileDataProvider } from '@/features/profile-data';
import { ThemeProvider } from '@/features/theme';
import { AppearanceApplier } from './AppearanceApplier';
import { UpdateBanner } from './UpdateBanner';

/**
 * Wraps every page but the print page: the theme, the sign-in context (with
 * its account check), the statement entries, the toasts, the update banner
 * and the deep-link handler.
 */
export default function RootLayout() {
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
