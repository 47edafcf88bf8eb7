import { useCallback, useState } from 'react';
import { toast } from 'sonner';
import { hasPin, verifyPin } from '../model/pinRecord';
import { trustThisDevice } from '../model/offlineAccess';
import { useIdleLock } from '../model/useIdleLock';
import { LockScreen } from './LockScreen';
import { PinSetupDialog } from './PinSetupDialog';

export interface HomeLockProps {
  /** The idle timeout in minutes (0: off); a change restarts the wait. */
  timeoutMinutes: number;
  email?: string | null;
  /** Whether the lock screen is up; the home page keeps it, so that nothing else acts while it is. */
  locked: boolean;
  onLockedChange(locked: boolean): void;
}

/**
 * The home page's idle lock: after the timeout without activity it shows the
 * lock screen, or, while no PIN is set, asks for one. A PIN set at that
 * prompt marks the device as trusted for offline use and locks at once.
 * Every page load starts unlocked.
 */
export function HomeLock({ timeoutMinutes, email, locked, onLockedChange }: HomeLockProps) {
  const [prompting, setPrompting] = useState(false);

  const onIdle = useCallback(() => {
    if (hasPin()) onLockedChange(true);
    else setPrompting(true);
  }, [onLockedChange]);
  useIdleLock(timeoutMinutes, timeoutMinutes > 0, onIdle);

  const onPinSet = () => {
    trustThisDevice();
    setPrompting(false);
    onLockedChange(true);
    toast.success('PIN set successfully. Device is now trusted for offline access.');
  };

  return (
    <>
      <PinSetupDialog open={prompting && !locked} onComplete={onPinSet} onCancel={() => setPrompting(false)} />
      {locked && <LockScreen email={email} verifyPin={verifyPin} onUnlocked={() => onLockedChange(false)} />}
    </>
  );
}
