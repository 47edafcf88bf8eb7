import { useCallback, useEffect, useEffectEvent, useState } from 'react';
import { useNavigate } from 'react-router';
import { toast } from 'sonner';
import { api, secureStore } from '@/lib/api/api';
import { REFRESH_TOKEN_KEY } from '@/lib/api/client';
import { errorText } from '@/lib/errors';
import { BIOMETRIC_ENABLED_KEY, checkBiometricAvailability } from '@/lib/native/biometric';
import { nativeBridge } from '@/lib/native/bridge';
import { getCurrentDeepLinks, listen } from '@/lib/native/shell';
import { localGet } from '@/lib/storage';
import { useAuth } from './AuthProvider';
import { BiometricSetupDialog } from './BiometricSetupDialog';
import { firstLink, readDeepLinkTokens } from '../model/deepLink';
import { markLinkProcessed } from '../model/processedLinks';

export const DEEP_LINK_EVENT = 'deep-link://new-url';

/** Finishes a sign-in made in the system browser, from its quillory:// link. App window only. */
export function DeepLinkHandler() {
  const { refreshUser } = useAuth();
  const navigate = useNavigate();
  const [pendingToken, setPendingToken] = useState<string | null>(null);

  const process = useCallback(
    async (link: string) => {
      try {
        const tokens = readDeepLinkTokens(link);
        switch (tokens.kind) {
          case 'both': {
            await api.setTokens(tokens.accessToken, tokens.refreshToken);
            await refreshUser().catch(() => null);
            let offer = false;
            if (localGet(BIOMETRIC_ENABLED_KEY) !== 'true') offer = await checkBiometricAvailability();
            if (offer) setPendingToken(tokens.refreshToken);
            else navigate('/home');
            return;
          }
          case 'refresh-only':
            await secureStore.set(REFRESH_TOKEN_KEY, tokens.refreshToken);
            await api.refresh().catch((error) => console.warn('Refresh after deep link failed:', errorText(error)));
            await refreshUser().catch(() => null);
            navigate('/home');
            return;
          case 'access-only':
            await api.setTokens(tokens.accessToken, '');
            await refreshUser();
            navigate('/home');
            return;
          case 'none':
            toast.error('OAuth login failed: Missing tokens. Please try again.');
            return;
        }
      } catch (error) {
        console.error('Deep link failed:', errorText(error));
        toast.error('OAuth login failed. Please try again.');
      }
    },
    [navigate, refreshUser],
  );

  // The effect must see the latest `process` without subscribing again.
  const processLatest = useEffectEvent(process);

  useEffect(() => {
    if (!nativeBridge().inAppWindow) return;
    let stop: (() => void) | null = null;
    let live = true;
    const handle = async (payload: unknown) => {
      const link = firstLink(payload);
      if (!link) return;
      if (!(await markLinkProcessed(link))) return;
      await processLatest(link);
    };
    (async () => {
      // Listen first, then ask for the links that started the application:
      // a link that arrives in between is not lost, and one seen both ways is
      // processed once.
      try {
        const unlisten = await listen<unknown>(DEEP_LINK_EVENT, (event) => {
          void handle(event.payload);
        });
        if (live) stop = unlisten;
        else unlisten();
      } catch (error) {
        console.warn('Could not listen to deep links:', errorText(error));
      }
      try {
        const current = await getCurrentDeepLinks();
        if (live && current && current.length > 0) await handle(current);
      } catch (error) {
        console.warn('Deep-link query failed:', errorText(error));
      }
    })();
    return () => {
      live = false;
      stop?.();
    };
  }, []);

  const done = () => {
    setPendingToken(null);
    navigate('/home');
  };

  return <BiometricSetupDialog open={pendingToken !== null} refreshToken={pendingToken} onDone={done} />;
}
