import { Check, KeyRound } from 'lucide-react';
import { useId, useRef, useState, type FormEvent, type RefObject } from 'react';
import { Button } from '@/components/ui/button';
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from '@/components/ui/dialog';
import { ErrorBox } from '@/components/ui/error-box';
import { Input, Label } from '@/components/ui/input';
import { storePin as storePinRecord } from '../model/pinRecord';

export const MIN_PIN_LENGTH = 4;

export interface PinSetupDialogProps {
  open: boolean;
  /** The new PIN has been stored. */
  onComplete(): void;
  onCancel(): void;
  /** Stores the PIN's record; the real one by default. */
  storePin?(pin: string): Promise<void>;
}

type Step = 'enter' | 'confirm';

/** A masked PIN field with its label, focused when it appears. */
function PinField({
  label,
  field,
  value,
  onChange,
}: {
  label: string;
  field: RefObject<HTMLInputElement | null>;
  value: string;
  onChange(value: string): void;
}) {
  const id = useId();
  return (
    <div className="grid gap-2">
      <Label htmlFor={id}>{label}</Label>
      <Input
        ref={field}
        id={id}
        type="password"
        autoComplete="new-password"
        placeholder="••••••"
        value={value}
        autoFocus
        onChange={(event) => onChange(event.target.value)}
      />
    </div>
  );
}

/** Sets a new lock PIN in two steps: enter it, then type it again. */
export function PinSetupDialog({ open, onComplete, onCancel, storePin = storePinRecord }: PinSetupDialogProps) {
  const [step, setStep] = useState<Step>('enter');
  const [pin, setPin] = useState('');
  const [confirmation, setConfirmation] = useState('');
  const [error, setError] = useState<string | null>(null);
  const [saving, setSaving] = useState(false);
  const pinField = useRef<HTMLInputElement>(null);
  const confirmField = useRef<HTMLInputElement>(null);

  const reset = () => {
    setStep('enter');
    setPin('');
    setConfirmation('');
    setError(null);
  };

  const cancel = () => {
    if (saving) return;
    reset();
    onCancel();
  };

  const next = (event: FormEvent) => {
    event.preventDefault();
    if (Array.from(pin).length < MIN_PIN_LENGTH) {
      setError('PIN must be at least 4 characters');
      return;
    }
    setError(null);
    setStep('confirm');
  };

  const back = () => {
    setStep('enter');
    setConfirmation('');
    setError(null);
  };

  const confirm = async (event: FormEvent) => {
    event.preventDefault();
    if (saving) return;
    if (confirmation !== pin) {
      setError('PINs do not match');
      return;
    }
    setSaving(true);
    try {
      await storePin(pin);
    } catch {
      setError('Failed to save PIN');
      return;
    } finally {
      setSaving(false);
    }
    reset();
    onComplete();
  };

  const matches = error === null && confirmation !== '' && confirmation === pin;

  return (
    <Dialog
      open={open}
      onOpenChange={(next) => {
        if (!next) cancel();
      }}
    >
      <DialogContent
        className="max-w-md"
        onOpenAutoFocus={(event) => {
          event.preventDefault();
          (step === 'enter' ? pinField : confirmField).current?.focus();
        }}
      >
        {step === 'enter' ? (
          <form className="grid gap-4" onSubmit={next}>
            <DialogHeader>
              <DialogTitle className="flex items-center gap-2">
                <KeyRound className="h-5 w-5" aria-hidden />
                Set Up Lock PIN
              </DialogTitle>
              <DialogDescription>Create a PIN to unlock the app after inactivity. Must be at least 4 characters.</DialogDescription>
            </DialogHeader>
            <PinField label="Enter PIN" field={pinField} value={pin} onChange={setPin} />
            {error && (
              <ErrorBox>{error}</ErrorBox>
            )}
            <DialogFooter>
              <Button variant="outline" onClick={cancel}>
                Cancel
              </Button>
              <Button type="submit">Next</Button>
            </DialogFooter>
          </form>
        ) : (
          <form className="grid gap-4" onSubmit={(event) => void confirm(event)}>
            <DialogHeader>
              <DialogTitle className="flex items-center gap-2">
                <KeyRound className="h-5 w-5" aria-hidden />
                Confirm Your PIN
              </DialogTitle>
              <DialogDescription>Re-enter your PIN to confirm.</DialogDescription>
            </DialogHeader>
            <PinField label="Confirm PIN" field={confirmField} value={confirmation} onChange={setConfirmation} />
            {error && (
              <ErrorBox>{error}</ErrorBox>
            )}
            {matches && (
              <p className="flex items-center gap-1 text-sm text-green-600" role="status">
                <Check className="h-4 w-4" aria-hidden />
                PINs match!
              </p>
            )}
            <DialogFooter>
              <Button variant="outline" disabled={saving} onClick={back}>
                Back
              </Button>
              <Button type="submit" disabled={saving}>
                {saving ? 'Saving...' : 'Confirm'}
              </Button>
            </DialogFooter>
          </form>
        )}
      </DialogContent>
    </Dialog>
  );
}
