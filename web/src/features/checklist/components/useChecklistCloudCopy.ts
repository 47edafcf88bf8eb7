// The checklist's cloud copy while the view is open: every saved change in
// cloud mode marks the copy pending and (re)starts a 3 s timer; quick
// changes thus go up once, with the list as it stands when the timer ends.
// Closing the view cancels that timer; a retry after a failed upload still
// runs. The `online` event resumes a pending upload of a non-empty list.
// One uploader serves every opening of the view, so the uploads of the list
// run one at a time and an older list never lands after a newer one.
import { useCallback, useEffect, useEffectEvent } from 'react';
import { isCloudStorageMode } from '@/features/cloud-copy';
import { useSyncStatus } from '@/features/sync-status';
import { CloudUploads, type CloudUploadListener } from '@/lib/cloudUploads';
import { isOnline, onNetworkChange } from '@/lib/network';
import { uploadChecklistCopy } from '../api/cloudCopy';
import { loadChecklistTasks } from '../model/tasks';

export const CHECKLIST_UPLOAD_DELAY_MS = 3_000;

const noStatus: CloudUploadListener = { syncing: () => {}, synced: () => {} };

let pageUploads: CloudUploads | null = null;

function checklistUploads(): CloudUploads {
  pageUploads ??= new CloudUploads(
    {
      delayMs: CHECKLIST_UPLOAD_DELAY_MS,
      isCloudMode: isCloudStorageMode,
      isOnline,
      inAppWindow: () => true,
      // What was saved last is what goes up: a change made while an
      // upload waited replaces the list it sends.
      upload: () => uploadChecklistCopy(loadChecklistTasks()),
      now: () => Date.now(),
    },
    noStatus,
  );
  return pageUploads;
}

/** Answers the function to call after each saved change of the list. */
export function useChecklistCloudCopy(): () => void {
  const { setSyncingCloud, setLastCloudSync } = useSyncStatus();
  const syncingLatest = useEffectEvent(setSyncingCloud);
  const syncedLatest = useEffectEvent(setLastCloudSync);
  const uploads = checklistUploads();

  useEffect(() => {
    // The status goes to the view opened last, also after it closed.
    uploads.listen({
      syncing: (syncing) => syncingLatest(syncing),
      synced: (at) => syncedLatest(at),
    });
    const stop = onNetworkChange((online) => {
      if (!online) uploads.offline();
      else if (loadChecklistTasks().length > 0) uploads.online();
    });
    return () => {
      stop();
      uploads.cancel();
    };
  }, [uploads]);

  return useCallback(() => uploads.afterSave(), [uploads]);
}
