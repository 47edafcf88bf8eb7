import { useEffect, useRef } from 'react';
import { toast } from 'sonner';
import { isOnline, onNetworkChange } from '@/lib/network';
import { checkOfflineAccess, markOnline, offlineDaysLeft, offlineWarning } from './offlineAccess';

export interface OfflineAccessHandlers {
  /** Back online: the account is checked again. */
  onOnline(): void;
  /** Offline use was refused: the page leaves for the sign-in page. */
  onRefused(): void;
}

/**
 * The offline rule of the home page: while online the time is kept as the
 * last online time; when the computer goes offline (or the page opens
 * offline) the rule decides whether the page may stay.
 */
export function useOfflineAccess(handlers: OfflineAccessHandlers): void {
  const current = useRef(handlers);
  useEffect(() => {
    current.current = handlers;
  });

  useEffect(() => {
    let live = true;
    const decide = async () => {
      const access = await checkOfflineAccess();
      if (!live) return;
      if (!access.allowed) {
        toast.error(access.reason || 'Offline access denied');
        current.current.onRefused();
        return;
      }
      const warning = offlineWarning(offlineDaysLeft());
      if (warning) toast.warning(warning);
    };
    if (isOnline()) markOnline();
    else void decide();
    const stop = onNetworkChange((online) => {
      if (!online) {
        void decide();
        return;
      }
      markOnline();
      current.current.onOnline();
    });
    return () => {
      live = false;
      stop();
    };
  }, []);
}
