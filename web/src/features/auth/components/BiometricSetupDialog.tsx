import { ShieldCheck } from 'lucide-react';
import { useState } from 'react';
import { Button } from '@/components/ui/button';
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from '@/components/ui/dialog';
import { enableBiometricLogin } from '@/lib/native/biometric';

/** The name of the platform's biometric method, from the browser's user-agent text. */
export function biometricMethodName(userAgent: string): string {
  const ua = userAgent.toLowerCase();
  if (ua.includes('win')) return 'Windows Hello';
  if (ua.includes('mac')) return 'Touch ID / Face ID';
  return 'Biometric Authentication';
}

export interface BiometricSetupDialogProps {
  open: boolean;
  refreshToken: string | null;
  /** Called once the dialog is done, whether biometric sign-in was turned on or not. */
  onDone(): void;
}

export function BiometricSetupDialog({ open, refreshToken, onDone }: BiometricSetupDialogProps) {
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const name = biometricMethodName(navigator.userAgent);

  const onEnable = async () => {
    if (!refreshToken) return;
    setBusy(true);
    setError(null);
    try {
      if (await enableBiometricLogin(refreshToken)) onDone();
      else setError('Failed to enable biometric authentication. Please try again.');
    } catch {
      setError('An error occurred while setting up biometric authentication.');
    } finally {
      setBusy(false);
    }
  };

  return (
    <Dialog
      open={open}
      onOpenChange={(next) => {
        if (!next && !busy) onDone();
      }}
    >
      <DialogContent>
        <DialogHeader>
          <DialogTitle>{`Enable ${name}?`}</DialogTitle>
          <DialogDescription>
            {`Sign in faster and more securely using ${name} instead of entering your password each time.`}
          </DialogDescription>
        </DialogHeader>
        <div className="flex items-start gap-3 rounded-lg bg-muted p-3">
          <ShieldCheck className="mt-0.5 h-5 w-5 text-green-600" />
          <div>
            <p className="text-sm font-medium">Secure &amp; Private</p>
            <p className="text-sm text-muted-foreground">Your credentials are encrypted and stored in your device's secure keychain.</p>
          </div>
        </div>
        {error && (
          <p role="alert" className="text-sm text-red-600">
            {error}
          </p>
        )}
        <DialogFooter>
          <Button variant="outline" disabled={busy} onClick={onDone}>
            Not Now
          </Button>
          <Button disabled={busy} onClick={onEnable}>
            {busy ? 'Setting up...' : `Enable ${name}`}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
