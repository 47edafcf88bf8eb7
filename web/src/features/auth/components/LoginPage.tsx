import { Fingerprint, Mail } from 'lucide-react';
import { useEffect, useState, type FormEvent } from 'react';
import { Link, Navigate, useLocation, useNavigate } from 'react-router';
import { Button } from '@/components/ui/button';
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from '@/components/ui/card';
import { Input, Label } from '@/components/ui/input';
import { TextSeparator } from '@/components/ui/separator';
import { Spinner } from '@/components/ui/spinner';
import { api } from '@/lib/api/api';
import { biometricLogin, isBiometricLoginAvailable } from '@/lib/native/biometric';
import { nativeBridge } from '@/lib/native/bridge';
import { openExternal } from '@/lib/native/shell';
import { AuthLayout, ErrorLine } from './AuthLayout';
import { useAuth } from './AuthProvider';
import { providerSignInUrl, type Provider } from '../model/providerSignIn';
import { isOfflineRefusal } from '../model/offlineRefusal';

export const SLOW_LOADING_NOTE_MS = 3000;

function messageOr(error: unknown, fallback: string): string {
  if (error && typeof error === 'object' && typeof (error as { message?: unknown }).message === 'string') {
    const message = (error as { message: string }).message;
    if (message) return message;
  }
  return fallback;
}

function LoadingScreen() {
  const [slow, setSlow] = useState(false);
  useEffect(() => {
    const timer = setTimeout(() => setSlow(true), SLOW_LOADING_NOTE_MS);
    return () => clearTimeout(timer);
  }, []);
  return (
    <div className="flex min-h-full flex-col items-center justify-center gap-3 p-6 text-center">
      <Spinner className="h-6 w-6" />
      <p className="text-sm text-muted-foreground">Loading...</p>
      {slow && (
        <p className="max-w-sm text-sm text-muted-foreground">
          This is taking longer than expected. If this continues, the app will automatically show the login page.
        </p>
      )}
    </div>
  );
}

export function LoginPage() {
  const { user, loading, login } = useAuth();
  const navigate = useNavigate();
  const offlineRefused = isOfflineRefusal(useLocation().state);
  const [biometricAvailable, setBiometricAvailable] = useState(false);
  const [biometricBusy, setBiometricBusy] = useState(false);
  const [redirecting, setRedirecting] = useState<Provider | null>(null);
  const [showEmail, setShowEmail] = useState(false);
  const [email, setEmail] = useState('');
  const [password, setPassword] = useState('');
  const [submitting, setSubmitting] = useState(false);
  const [error, setError] = useState<string | null>(null);

  useEffect(() => {
    let live = true;
    isBiometricLoginAvailable().then((available) => {
      if (live) setBiometricAvailable(available);
    });
    return () => {
      live = false;
    };
  }, []);

  if (loading) return <LoadingScreen />;
  // A signed-in user is sent on to the home page; not while the form's own
  // sign-in is leaving for it (a second navigation would start the home
  // page's entry again).
  if (user && !offlineRefused && !submitting) return <Navigate to="/home" replace />;

  const onEmailLogin = async (event: FormEvent) => {
    event.preventDefault();
    setError(null);
    setSubmitting(true);
    try {
      await login(email, password);
    } catch (err) {
      setError(messageOr(err, 'Login failed'));
      setSubmitting(false);
      return;
    }
    // The form stays as it is until the home page replaces it.
    navigate('/home');
  };

  const onProvider = async (provider: Provider) => {
    setRedirecting(provider);
    const inApp = nativeBridge().inAppWindow;
    const url = providerSignInUrl(provider, inApp);
    if (inApp) {
      try {
        await openExternal(url);
      } catch (err) {
        setError(messageOr(err, 'Could not open the browser'));
      }
    } else {
      window.location.assign(url);
    }
  };

  const onBiometric = async () => {
    setError(null);
    setBiometricBusy(true);
    try {
      const refreshToken = await biometricLogin();
      if (!refreshToken) throw new Error('Biometric authentication failed or cancelled');
      await api.setTokens('', refreshToken);
      await api.refresh();
      navigate('/home');
    } catch (err) {
      setError(messageOr(err, 'Biometric login failed. Please log in with your email and password.'));
    } finally {
      setBiometricBusy(false);
    }
  };

  return (
    <AuthLayout>
      <Card>
        <CardHeader className="text-center">
          <CardTitle as="h1">Welcome back</CardTitle>
          <CardDescription>Login with your Apple or Google account</CardDescription>
        </CardHeader>
        <CardContent className="flex flex-col gap-3">
          {biometricAvailable && (
            <>
              <Button variant="outline" onClick={onBiometric} disabled={biometricBusy}>
                <Fingerprint className="h-4 w-4" />
                {biometricBusy ? 'Authenticating...' : 'Login with Touch ID / Windows Hello'}
              </Button>
              <TextSeparator>Or</TextSeparator>
            </>
          )}
          <Button variant="outline" onClick={() => onProvider('apple')} disabled={redirecting !== null}>
            {redirecting === 'apple' ? (
              <>
                <Spinner /> Redirecting...
              </>
            ) : (
              'Login with Apple'
            )}
          </Button>
          <Button variant="outline" onClick={() => onProvider('google')} disabled={redirecting !== null}>
            {redirecting === 'google' ? (
              <>
                <Spinner /> Redirecting...
              </>
            ) : (
              'Login with Google'
            )}
          </Button>
          <TextSeparator>Or continue with</TextSeparator>
          <Button variant="secondary" onClick={() => setShowEmail((shown) => !shown)}>
            <Mail className="h-4 w-4" />
            Login with Email
          </Button>
          {showEmail && (
            <form className="mt-2 flex flex-col gap-4" onSubmit={onEmailLogin}>
              <div className="flex flex-col gap-2">
                <Label htmlFor="login-email">Email</Label>
                <Input
                  id="login-email"
                  type="email"
                  required
                  placeholder="you@example.com"
                  value={email}
                  onChange={(e) => setEmail(e.target.value)}
                />
              </div>
              <div className="flex flex-col gap-2">
                <div className="flex items-center">
                  <Label htmlFor="login-password">Password</Label>
                  {/* It leads nowhere yet, so it is no link and no stop of the Tab key. */}
                  <a className="ml-auto text-sm text-muted-foreground">Forgot your password?</a>
                </div>
                <Input
                  id="login-password"
                  type="password"
                  required
                  value={password}
                  onChange={(e) => setPassword(e.target.value)}
                />
              </div>
              <Button type="submit" disabled={submitting}>
                {submitting ? 'Logging in...' : 'Login'}
              </Button>
              <p className="text-center text-sm">
                Don't have an account?{' '}
                <Link to="/auth/register" className="underline underline-offset-4">
                  Sign up
                </Link>
              </p>
            </form>
          )}
          <ErrorLine message={error} />
        </CardContent>
      </Card>
      <p className="text-balance text-center text-xs text-muted-foreground">
        By clicking continue, you agree to our{' '}
        <a href="#" onClick={(e) => e.preventDefault()} className="underline underline-offset-4">
          Terms of Service
        </a>{' '}
        and{' '}
        <a href="#" onClick={(e) => e.preventDefault()} className="underline underline-offset-4">
          Privacy Policy
        </a>
        .
      </p>
    </AuthLayout>
  );
}
