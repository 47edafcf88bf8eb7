import { Outlet } from 'react-router';
import { Toaster } from 'sonner';
import { TooltipProvider } from '@/components/ui/tooltip';
import { AuthProvider } from '@/features/auth/AuthProvider';
import { DeepLinkHandler } from '@/features/auth/DeepLinkHandler';
import { ProfileDataProvider } from '@/features/profile-data/ProfileDataProvider';
import { AppearanceApplier } from './AppearanceApplier';
import { ThemeProvider } from './ThemeProvider';
import { UpdateBanner } from './UpdateBanner';

/** Wraps every page. */
export function RootLayout() {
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
