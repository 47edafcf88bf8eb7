// The profile editor's cloud mode: the envelope uploads after saves, the
// download into an empty local profile, and the conflict check once per
// opening of the editor with the person's choice between the two versions.
// In local mode none of it runs: no timer is armed and nothing is asked of
// the service.
//
// The envelope uploads belong to the page, not to one opening of the
// editor: one uploader, shared by every editor, with the window's network
// events for the life of the page, so an upload that waits for the network
// goes when it returns, whether or not the editor is still open.
import { useCallback, useEffect, useRef, useState, type ReactNode } from 'react';
import { toast } from 'sonner';
import { Spinner } from '@/components/ui/spinner';
import {
  SyncConflictDialog,
  detectSyncConflict,
  downloadProfileFromSections,
  isCloudStorageMode,
  restoreCloudVersion,
  syncEntireProfile,
  uploadProfileEnvelope,
} from '@/features/cloud-copy';
import { CloudUploads, type CloudUploadListener } from '@/lib/cloudUploads';
import { errorText } from '@/lib/errors';
import { loadProfileResult, saveProfileData } from '@/features/profile-store';
import { nativeBridge } from '@/lib/native/bridge';
import { isOnline, onNetworkChange } from '@/lib/network';

/** The envelope goes up this long after the last save. */
export const CLOUD_UPLOAD_DELAY_MS = 5_000;

/** The conflict check runs this long after the stored profile began to be applied. */
export const CONFLICT_CHECK_DELAY_MS = 2_000;

export interface CloudModeHooks {
  syncing(syncing: boolean): void;
  synced(at: Date): void;
  /**
   * Saves an edit not yet saved, then stops the editor's saving while the
   * cloud version replaces the local one; `resume` undoes it.
   */
  suspendEditor(): Promise<void>;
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

const noStatus: CloudUploadListener = { syncing: () => {}, synced: () => {} };

let pageUploads: CloudUploads | null = null;

/** The page's one uploader of the profile envelope, made with its network listeners when an editor first needs it. */
export function envelopeUploads(): CloudUploads {
  if (pageUploads) return pageUploads;
  const uploads = new CloudUploads(
    {
      delayMs: CLOUD_UPLOAD_DELAY_MS,
      isCloudMode: isCloudStorageMode,
      isOnline,
      inAppWindow: () => nativeBridge().inAppWindow,
      upload: () => uploadProfileEnvelope({ silent: true }),
      now: () => Date.now(),
    },
    noStatus,
  );
  onNetworkChange((online) => (online ? uploads.online() : uploads.offline()));
  pageUploads = uploads;
  return uploads;
}

export interface CloudModeOptions extends CloudModeHooks {
  /** The signed-in account (`accountOf`), whose sync record the conflict check reads. */
  account: string | null;
}

export function useCloudMode(hooks: CloudModeOptions): CloudMode {
  const hooksRef = useRef(hooks);
  // eslint-disable-next-line react-hooks/refs -- uploads and dialogs that outlive a render call the editor's hooks of the last one
  hooksRef.current = hooks;
  const uploads = envelopeUploads();
  const [conflict, setConflict] = useState<OpenConflict | null>(null);
  const [downloading, setDownloading] = useState(false);
  const checkTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const checked = useRef(false);
  const live = useRef(true);

  useEffect(() => {
    live.current = true;
    // The upload status goes to the editor opened last, also after it closed
    // (its shell shows it); one on its way when this editor opens is shown.
    uploads.listen({
      syncing: (syncing) => hooksRef.current.syncing(syncing),
      synced: (at) => hooksRef.current.synced(at),
    });
    if (uploads.syncing) hooksRef.current.syncing(true);
    return () => {
      live.current = false;
      if (checkTimer.current !== null) clearTimeout(checkTimer.current);
      checkTimer.current = null;
    };
  }, [uploads]);

  const scheduleConflictCheck = useCallback((delayMs: number) => {
    if (checked.current || !isCloudStorageMode()) return;
    checked.current = true;
    checkTimer.current = setTimeout(() => {
      checkTimer.current = null;
      void detectSyncConflict({ account: hooksRef.current.account }).then((result) => {
        if (!live.current) return;
        if (!result.hasConflict) {
          console.info('No sync conflict between the local profile and the cloud sections.');
          return;
        }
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
    const result = await syncEntireProfile({ account: hooksRef.current.account });
    if (result.success) toast.success('The local version is now in the cloud.', { id: progress });
    else toast.error(`Failed to upload local version: ${result.error}`, { id: progress });
  }, []);

  const keepCloud = useCallback(async () => {
    setDownloading(true);
    let suspended = false;
    const keepLocalVersion = () => {
      if (suspended) hooksRef.current.resumeEditor();
      setDownloading(false);
    };
    try {
      await hooksRef.current.suspendEditor();
      suspended = true;
      const result = await restoreCloudVersion({ account: hooksRef.current.account });
      if (!result.success) {
        keepLocalVersion();
        toast.error(`Download failed: ${result.error || 'Unknown error'}. Keeping local version.`);
        return;
      }
      hooksRef.current.reloadPage();
    } catch (error) {
      keepLocalVersion();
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
