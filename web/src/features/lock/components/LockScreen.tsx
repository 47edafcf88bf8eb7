import * as DialogPrimitive from '@radix-ui/react-dialog';
import { Fingerprint, Lock } from 'lucide-react';
import { useCallback, useEffect, useRef, useState, type FormEvent } from 'react';
import { toast } from 'sonner';
import { Button } from '@/components/ui/button';
import { ErrorBox } from '@/components/ui/error-box';
import { Input } from '@/components/ui/input';
import { useReturnFocus } from '@/components/ui/returnFocus';
import { BIOMETRIC_ENABLED_KEY, checkBiometricAvailability } from '@/lib/native/biometric';
import { authenticateBiometric } from '@/lib/native/bridge';
import { localGet } from '@/lib/storage';

export interface LockScreenProps {
  /** Whether the typed PIN (as typed) unlocks. */
  verifyPin(pin: string): Promise<boolean>;
  email?: string | null;
  /** The screen is done: a correct PIN or a biometric yes. */
  onUnlocked(): void;
}

interface BiometricError {
  text: string;
  detail?: string;
}

/**
 * The full-window lock: it stays until a correct PIN or a biometric yes.
 * Escape, clicks and the keyboard cannot reach what lies beneath it.
 */
export function LockScreen({ verifyPin, email, onUnlocked }: LockScreenProps) {
  const [pin, setPin] = useState('');
  const [error, setError] = useState<string | null>(null);
  const [attempts, setAttempts] = useState(0);
  const [checking, setChecking] = useState(false);
  const [biometrics, setBiometrics] = useState(false);
  const [authenticating, setAuthenticating] = useState(false);
  const [biometricError, setBiometricError] = useState<BiometricError | null>(null);
  const pinField = useRef<HTMLInputElement>(null);
  const trying = useRef(false);

  const unlock = useCallback(() => {
    setPin('');
    setError(null);
    setAttempts(0);
    onUnlocked();
  }, [onUnlocked]);

  const tryBiometrics = useCallback(async () => {
    if (trying.current) return;
    trying.current = true;
    setAuthenticating(true);
    setBiometricError(null);
    try {
      if (await authenticateBiometric('Unlock Quillory')) {
        toast.success('Unlocked with biometrics');
        unlock();
      } else {
        setBiometricError({ text: 'Biometric verification failed' });
      }
    } catch (failure) {
      // A failed prompt is a refusal; its text says why (cancelled, not recognised ...).
      if (typeof failure === 'string') setBiometricError({ text: 'Biometric verification failed', detail: failure });
      else setBiometricError({ text: 'Unable to use biometrics on this device' });
    } finally {
      trying.current = false;
      setAuthenticating(false);
    }
  }, [unlock]);

  const firstTry = useRef(tryBiometrics);
  useEffect(() => {
    firstTry.current = tryBiometrics;
  });

  // Once, when the screen appears: offer biometrics when the computer has
  // them and the person turned them on, and try them at once.
  useEffect(() => {
    let live = true;
    void (async () => {
      const available = await checkBiometricAvailability();
      if (!live || !available || localGet(BIOMETRIC_ENABLED_KEY) !== 'true') return;
      setBiometrics(true);
      void firstTry.current();
    })();
    return () => {
      live = false;
    };
  }, []);

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (checking) return;
    if (pin.trim() === '') {
      setError('Please enter your PIN');
      return;
    }
    setChecking(true);
    try {
      if (await verifyPin(pin)) {
        unlock();
        return;
      }
      const count = attempts + 1;
      setAttempts(count);
      setError(`Incorrect PIN. Attempt ${count}`);
      setPin('');
    } finally {
      setChecking(false);
      pinField.current?.focus();
    }
  };

  const keepOpen = (event: Event) => event.preventDefault();
  // Unlocking gives the focus back to where it was when the screen locked.
  const focus = useReturnFocus();

  return (
    <DialogPrimitive.Root open modal>
      <DialogPrimitive.Portal>
        <DialogPrimitive.Content
          aria-describedby={undefined}
          data-testid="lock-screen"
          className="fixed inset-0 z-[100] flex flex-col items-center justify-center gap-6 overflow-y-auto bg-background p-6"
          onEscapeKeyDown={keepOpen}
          onPointerDownOutside={keepOpen}
          onInteractOutside={keepOpen}
          onOpenAutoFocus={(event) => {
            event.preventDefault();
            pinField.current?.focus();
          }}
          {...focus}
        >
          <div className="flex flex-col items-center gap-2 text-center">
            <span className="flex h-16 w-16 items-center justify-center rounded-full bg-primary/10">
              <Lock className="h-8 w-8 text-primary" aria-hidden />
            </span>
            <DialogPrimitive.Title className="text-2xl font-semibold">Locked</DialogPrimitive.Title>
            {email && <p className="text-sm text-muted-foreground">{email}</p>}
          </div>
          <div className="flex w-full max-w-sm flex-col gap-4 rounded-xl border bg-card p-6 shadow-sm">
            <form className="flex flex-col gap-3" onSubmit={(event) => void submit(event)}>
              <Input
                ref={pinField}
                type="password"
                autoComplete="off"
                aria-label="Enter PIN"
                placeholder="Enter PIN"
                className="text-center"
                value={pin}
                onChange={(event) => setPin(event.target.value)}
              />
              {error && (
                <ErrorBox>{error}</ErrorBox>
              )}
              <Button type="submit" disabled={checking}>
                {checking ? 'Unlocking...' : 'Unlock'}
              </Button>
            </form>
            {biometrics && (
              <>
                <div className="flex items-center gap-2 text-xs uppercase text-muted-foreground">
                  <span className="h-px flex-1 bg-border" />
                  Or use biometrics
                  <span className="h-px flex-1 bg-border" />
                </div>
                <Button variant="outline" disabled={authenticating} onClick={() => void tryBiometrics()}>
                  <Fingerprint className="h-4 w-4" aria-hidden />
                  {authenticating ? 'Authenticating...' : 'Unlock with biometrics'}
                </Button>
                {biometricError && (
                  <p role="alert" className="text-center text-sm text-red-600">
                    {biometricError.text}
                    {biometricError.detail && <span className="block text-muted-foreground">{`${biometricError.detail}. Try again or enter your PIN.`}</span>}
                  </p>
                )}
              </>
            )}
          </div>
          <Button variant="link" onClick={() => toast.info('Password reset feature coming soon!')}>
            Forgot your PIN?
          </Button>
        </DialogPrimitive.Content>
      </DialogPrimitive.Portal>
    </DialogPrimitive.Root>
  );
}
