import { useEffect, useRef, useState } from 'react';
import { useNavigate, useSearchParams } from 'react-router';
import { Button } from '@/components/ui/button';
import { Card, CardContent, CardHeader, CardTitle } from '@/components/ui/card';
import { Spinner } from '@/components/ui/spinner';
import { DESKTOP_MARKER } from '@/config';
import { api } from '@/lib/api/api';
import { AuthLayout } from './AuthLayout';
import { useAuth } from './AuthProvider';

export const APP_OPEN_HINT_DELAY_MS = 2000;

/** The end of a provider sign-in in a browser. */
export function AuthCallbackPage() {
  const [params] = useSearchParams();
  const { refreshUser } = useAuth();
  const navigate = useNavigate();
  const [failure, setError] = useState<string | null>(null);
  const error = !params.get('accessToken') || !params.get('refreshToken') ? 'Missing authentication tokens from provider' : failure;
  const started = useRef(false);
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);

  useEffect(() => () => clearTimeout(timer.current), []);

  useEffect(() => {
    if (started.current) return;
    started.current = true;
    const accessToken = params.get('accessToken');
    const refreshToken = params.get('refreshToken');
    const source = params.get('source');
    if (!accessToken || !refreshToken) return;
    if (source === DESKTOP_MARKER) {
      window.location.href =
        `quillory://auth/callback?accessToken=${encodeURIComponent(accessToken)}` +
        `&refreshToken=${encodeURIComponent(refreshToken)}`;
      timer.current = setTimeout(
        () => setError("If the app didn't open, please ensure Quillory is installed."),
        APP_OPEN_HINT_DELAY_MS,
      );
      return;
    }
    (async () => {
      try {
        await api.setTokens(accessToken, refreshToken);
        const user = await refreshUser();
        if (user) timer.current = setTimeout(() => navigate('/home'), 500);
        else setError('Unable to verify your account. Please try again.');
      } catch {
        setError('Something went wrong. Please try logging in again.');
      }
    })();
  }, [params, refreshUser, navigate]);

  return (
    <AuthLayout>
      {error ? (
        <Card className="border-red-300">
          <CardHeader>
            <CardTitle as="h1" className="text-red-600">
              Authentication Failed
            </CardTitle>
          </CardHeader>
          <CardContent className="flex flex-col gap-4">
            <p className="text-sm">{error}</p>
            <Button onClick={() => navigate('/')}>Return to Login</Button>
          </CardContent>
        </Card>
      ) : (
        <div className="flex flex-col items-center gap-3 text-center">
          <Spinner className="h-6 w-6" />
          <h1 className="text-sm font-normal text-muted-foreground">Signing you in</h1>
        </div>
      )}
    </AuthLayout>
  );
}
