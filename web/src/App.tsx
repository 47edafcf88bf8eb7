import { lazy, Suspense } from 'react';
import { createBrowserRouter, RouterProvider } from 'react-router';
import { Spinner } from '@/components/ui/spinner';
import { AuthCallbackPage } from '@/features/auth/AuthCallbackPage';
import { LoginPage } from '@/features/auth/LoginPage';
import { RegisterPage } from '@/features/auth/RegisterPage';
import { PrintPage } from '@/features/print/PrintPage';
import { SharedWithMePage } from '@/features/sharing/SharedWithMePage';
import { ErrorPage } from '@/features/shell/ErrorPage';
import { CatchAllRoute } from '@/features/shell/CatchAllRoute';
import { RootLayout } from '@/features/shell/RootLayout';

// The home page's module starts the notification poll when it loads, so it
// is loaded only when "/home" is first shown.
const HomePage = lazy(() => import('@/features/shell/HomePage'));

function PageSpinner() {
  return (
    <div className="flex min-h-full items-center justify-center">
      <Spinner className="h-6 w-6" />
    </div>
  );
}

const router = createBrowserRouter([
  {
    element: <RootLayout />,
    children: [
      {
        errorElement: <ErrorPage />,
        children: [
          { path: '/', element: <LoginPage /> },
          {
            path: '/home',
            element: (
              <Suspense fallback={<PageSpinner />}>
                <HomePage />
              </Suspense>
            ),
          },
          { path: '/auth/register', element: <RegisterPage /> },
          { path: '/auth/callback', element: <AuthCallbackPage /> },
          { path: '/print', element: <PrintPage /> },
          { path: '/shared', element: <SharedWithMePage /> },
          { path: '*', element: <CatchAllRoute /> },
        ],
      },
    ],
  },
]);

export function App() {
  return <RouterProvider router={router} />;
}
