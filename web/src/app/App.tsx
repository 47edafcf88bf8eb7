// The router. Every page is loaded when it is first shown, so a page runs
// only the modules it needs: the print page, in particular, loads neither
// the root layout nor the service client.
import type { ComponentType } from 'react';
import { createBrowserRouter, RouterProvider } from 'react-router';
import { Spinner } from '@/components/ui/spinner';
import { CatchAllRoute } from './CatchAllRoute';
import { prefetchHomeData } from './home/firstReads';
import { loadHomePage } from './home/loadHomePage';
import { ErrorPage } from './ErrorPage';

function PageSpinner() {
  return (
    <div className="flex min-h-full items-center justify-center">
      <Spinner className="h-6 w-6" />
    </div>
  );
}

/** A route's component from a lazily loaded module. */
function page<M>(load: () => Promise<M>, pick: (module: M) => ComponentType) {
  return async () => ({ Component: pick(await load()) });
}

const router = createBrowserRouter([
  // The print page stands alone, outside the root layout: it reads the
  // stored profile once, writes nothing and calls nothing else (no account
  // check, no update check, no deep-link listener in the hidden print frame
  // or the window's print view).
  {
    path: '/print',
    errorElement: <ErrorPage />,
    HydrateFallback: PageSpinner,
    lazy: page(
      () => import('@/features/print'),
      (m) => m.PrintPage,
    ),
  },
  {
    HydrateFallback: PageSpinner,
    lazy: page(
      () => import('./RootLayout'),
      (m) => m.default,
    ),
    children: [
      {
        errorElement: <ErrorPage />,
        children: [
          { path: '/', lazy: page(() => import('@/features/auth'), (m) => m.LoginPage) },
          // The home page shows once the code of the view it opens with is
          // there too; the reads of that view begin as the page is entered
          // (not again when the page only changes the query of its address).
          {
            path: '/home',
            lazy: page(loadHomePage, (m) => m.default),
            loader: prefetchHomeData,
            shouldRevalidate: () => false,
          },
          { path: '/auth/register', lazy: page(() => import('@/features/auth'), (m) => m.RegisterPage) },
          { path: '/auth/callback', lazy: page(() => import('@/features/auth'), (m) => m.AuthCallbackPage) },
          { path: '/shared', lazy: page(() => import('@/features/sharing'), (m) => m.SharedWithMePage) },
          { path: '*', element: <CatchAllRoute /> },
        ],
      },
    ],
  },
]);

export function App() {
  return <RouterProvider router={router} />;
}
