// The profile editor's cloud mode: the envelope uploads after saves, the
// download into an empty local profile, and the conflict check once per
// opening of the editor with the person's choice between the two versions.
// In local mode none of it runs: no timer is armed and nothing is asked of
// the service.
import { useCallback, useEffect, useRef, useState, type ReactNode } from 'react';
import { toast } from 'sonner';
import { Spinner } from '@/components/ui/spinner';
import {
  SyncConflictDialog,
  detectSyncConflict,
  downloadProfileFromSections,
  isCloudStorageMode,
  syncEntireProfile,
  uploadProfileEnvelope,
} from '@/features/cloud-copy';
import { errorText } from '@/lib/errors';
import { isAppWindow, loadProfileResult, saveProfileData } from '@/lib/native/bridge';
import { CloudUploads } from './cloudUploads';

/** The conflict check runs this long after the stored profile began to be applied. */
export const CONFLICT_CHECK_DELAY_MS = 2_000;

function isOnline(): boolean {
  return typeof navigator === 'undefined' ? true : navigator.onLine;
}

export interface CloudModeHooks {
  syncing(syncing: boolean): void;
  synced(at: Date): void;
  /** Stops the editor's saving while the cloud version replaces the local one; `resume` undoes it. */
  suspendEditor(): void;
  resumeEditor(): void;
  /** Loads the page afresh (after the cloud version was stored). */
  reloadPage(): void;
}

interface OpenConflict {
  localTime: number;
  cloudTime: number;
  localNewer: boolean;
}

export interface CloudMode {
  /** Called after every save of the editor. */
  afterSave(): void;
  /**
   * Fills an empty local profile from the cloud sections (cloud mode,
   * online), before the editor loads: every panel then starts from the
   * profile it will save. Never fails.
   */
  fillEmpty(): Promise<void>;
  /** Arms the conflict check, once per opening: `delayMs` after the stored profile began to be applied. */
  scheduleConflictCheck(delayMs: number): void;
  /** The conflict dialog and the download overlay. */
  ui: ReactNode;
}

function messageOf(error: unknown): string {
  const text = error instanceof Error ? error.message : typeof error === 'string' ? error : '';
  return text || 'Unknown error';
}

export function useCloudMode(hooks: CloudModeHooks): CloudMode {
  const hooksRef = useRef(hooks);
  hooksRef.current = hooks;
  const [uploads] = useState(
    () =>
      new CloudUploads(
        {
          isCloudMode: isCloudStorageMode,
          isOnline,
          inAppWindow: isAppWindow,
          upload: () => uploadProfileEnvelope({ silent: true }),
          now: () => Date.now(),
        },
        {
          syncing: (syncing) => hooksRef.current.syncing(syncing),
          synced: (at) => hooksRef.current.synced(at),
        },
      ),
  );
  const [conflict, setConflict] = useState<OpenConflict | null>(null);
  const [downloading, setDownloading] = useState(false);
  const checkTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const checked = useRef(false);
  const live = useRef(true);

  // The window's online and offline events, while the editor is open. The
  // upload timers themselves outlive it.
  useEffect(() => {
    live.current = true;
    const up = () => uploads.online();
    const down = () => uploads.offline();
    window.addEventListener('online', up);
    window.addEventListener('offline', down);
    return () => {
      live.current = false;
      window.removeEventListener('online', up);
      window.removeEventListener('offline', down);
      if (checkTimer.current !== null) clearTimeout(checkTimer.current);
      checkTimer.current = null;
    };
  }, [uploads]);

  const scheduleConflictCheck = useCallback((delayMs: number) => {
    if (checked.current || !isCloudStorageMode()) return;
    checked.current = true;
    checkTimer.current = setTimeout(() => {
      checkTimer.current = null;
      void detectSyncConflict().then((result) => {
        if (!live.current || !result.hasConflict) return;
        const now = Date.now();
        setConflict({
          localTime: result.localTimestamp ?? now,
          cloudTime: result.cloudTimestamp ?? now,
          localNewer: result.localNewer,
        });
      });
    }, delayMs);
  }, []);

  const fillEmpty = useCallback(async (): Promise<void> => {
    if (!isCloudStorageMode() || !isOnline()) return;
    try {
      const stored = await loadProfileResult();
      // Only an empty profile is filled; one that cannot be read is left alone.
      if (!stored.ok || (stored.profile && Object.keys(stored.profile).length > 0)) return;
      const result = await downloadProfileFromSections();
      if (!result.success) {
        console.info('The empty profile was not filled from the cloud:', result.error);
        return;
      }
      await saveProfileData(result.profile);
    } catch (error) {
      console.error('Filling the empty profile from the cloud failed:', errorText(error));
    }
  }, []);

  const keepLocal = useCallback(async () => {
    const progress = toast.loading('Uploading the local version to the cloud...');
    const result = await syncEntireProfile();
    if (result.success) toast.success('The local version is now in the cloud.', { id: progress });
    else toast.error(`Failed to upload local version: ${result.error}`, { id: progress });
  }, []);

  const keepCloud = useCallback(async () => {
    setDownloading(true);
    try {
      // Only a complete copy replaces the local profile: a cloud section that
      // cannot be read here would otherwise be lost from it.
      const result = await downloadProfileFromSections({ complete: true });
      if (!result.success) {
        setDownloading(false);
        toast.error(`Download failed: ${result.error || 'Unknown error'}. Keeping local version.`);
        return;
      }
      hooksRef.current.suspendEditor();
      try {
        await saveProfileData(result.profile);
      } catch (error) {
        hooksRef.current.resumeEditor();
        throw error;
      }
      hooksRef.current.reloadPage();
    } catch (error) {
      setDownloading(false);
      toast.error(`Error: ${messageOf(error)}. Keeping local version.`);
    }
  }, []);

  const resolve = useCallback(
    (keepLocalVersion: boolean) => {
      setConflict(null);
      void (keepLocalVersion ? keepLocal() : keepCloud());
    },
    [keepLocal, keepCloud],
  );

  const ui = (
    <>
      {conflict && (
        <SyncConflictDialog
          open
          onOpenChange={() => {}}
          localTime={conflict.localTime}
          cloudTime={conflict.cloudTime}
          localNewer={conflict.localNewer}
          onResolve={resolve}
        />
      )}
      {downloading && (
        <div className="fixed inset-0 z-50 flex items-center justify-center gap-3 bg-background/80 backdrop-blur-sm" role="status">
          <Spinner className="h-5 w-5" />
          <span>Downloading from cloud</span>
        </div>
      )}
    </>
  );

  return { afterSave: () => uploads.afterSave(), fillEmpty, scheduleConflictCheck, ui };
}
