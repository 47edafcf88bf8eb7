// Uploads into the folder shown: each file stored in turn (and, with cloud
// copies on, encrypted and sent to the service), with the progress shown
// while they run and one toast for the batch.
import { useEffect, useRef, useState } from 'react';
import { toast } from 'sonner';
import { useSyncStatus } from '@/features/sync-status';
import { errorText } from '@/lib/errors';
import { sendCloudCopy, type DocumentsService } from '../api/cloudCopy';
import { saveUpload } from '../api/files';
import { batchToast } from '../model/uploadToast';
import type { DocumentTree } from './useDocumentTree';

export interface UploadProgress {
  index: number;
  count: number;
  name: string;
  stage: 'saving' | 'copying';
}

export function useDocumentUploads({ service, copies, tree }: { service: DocumentsService; copies: boolean; tree: DocumentTree }) {
  const { setSavingLocal, setSyncingCloud } = useSyncStatus();
  const [progress, setProgress] = useState<UploadProgress | null>(null);
  const live = useRef(true);

  useEffect(() => {
    live.current = true;
    return () => {
      live.current = false;
    };
  }, []);

  const upload = async (files: File[]) => {
    if (files.length === 0 || tree.folderHere === null) return;
    const folderId = tree.folderHere;
    const category = tree.uploadCategory();
    const copying = copies;
    let saved = 0;
    let copyFailures = 0;
    setSavingLocal(true);
    try {
      for (const [index, file] of files.entries()) {
        if (live.current) setProgress({ index: index + 1, count: files.length, name: file.name, stage: 'saving' });
        try {
          await saveUpload(file, 'document', folderId);
        } catch (error) {
          console.error(`${file.name} could not be stored:`, errorText(error));
          toast.error('Failed to upload files', {
            description: `${saved} of ${files.length} file(s) were saved before "${file.name}" failed: ${errorText(error)}. Upload the rest again.`,
          });
          return;
        }
        saved += 1;
        if (!copying) continue;
        if (live.current) setProgress({ index: index + 1, count: files.length, name: file.name, stage: 'copying' });
        setSyncingCloud(true);
        try {
          await sendCloudCopy(service, {
            bytes: new Uint8Array(await file.arrayBuffer()),
            fileName: file.name,
            fileSize: file.size,
            mimeType: file.type,
            category,
          });
        } catch (error) {
          copyFailures += 1;
          console.error(`The cloud copy of ${file.name} failed:`, errorText(error));
        } finally {
          setSyncingCloud(false);
        }
      }
      const text = batchToast({ saved, copying, copyFailures });
      if (text.kind === 'success') toast.success(text.title);
      else toast.warning(text.title, { description: text.description });
    } finally {
      setSavingLocal(false);
      if (live.current) {
        setProgress(null);
        tree.reload();
      }
    }
  };

  return { progress, upload };
}
