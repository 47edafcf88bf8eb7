import { useLocation, useNavigate, useRouteError } from 'react-router';
import { Button } from '@/components/ui/button';
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from '@/components/ui/card';

/** Shown when a route fails to render. */
export function ErrorPage() {
  const error = useRouteError();
  const navigate = useNavigate();
  const location = useLocation();
  if (error) console.error('Route failed:', error);
  return (
    <div className="flex min-h-full items-center justify-center p-6">
      <Card className="w-full max-w-md border-red-300">
        <CardHeader>
          <CardTitle className="text-red-600">Something went wrong</CardTitle>
          <CardDescription>An error occurred while loading the application</CardDescription>
        </CardHeader>
        <CardContent className="flex gap-3">
          <Button onClick={() => navigate(location.pathname + location.search + location.hash, { replace: true })}>
            Try Again
          </Button>
          <Button variant="outline" onClick={() => window.location.assign('/')}>
            Return to Login
          </Button>
        </CardContent>
      </Card>
    </div>
  );
}
