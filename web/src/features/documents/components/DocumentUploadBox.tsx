// The upload box that the profile forms embed beside a question such as "Do
// you have a Will?": one document, kept in a sub-folder of "Information
// Profile Documents" under the name of the box's key.
import { Cloud, FileText, Upload } from 'lucide-react';
import { useCallback, useEffect, useEffectEvent, useId, useRef, useState, type DragEvent } from 'react';
import { toast } from 'sonner';
import { Button } from '@/components/ui/button';
import { Spinner } from '@/components/ui/spinner';
import { useAuth } from '@/features/auth';
import { errorText } from '@/lib/errors';
import { useHomeNavigation } from '@/lib/homeNavigation';
import { requestKeys, requests } from '@/lib/request';
import { cn } from '@/lib/utils';
import { cloudCopiesOn, sendCloudCopy, useDocumentsService } from '../api/cloudCopy';
import { listFiles, moveFile, saveUpload, type SavedFile } from '../api/files';
import { BoxFolderError, ensureBoxFolder } from '../api/folders';
import { foldersToEmpty, pickBoxFile, storedUploadName } from '../model/uploadBox';

export interface DocumentUploadBoxProps {
  /** Shown above the box and in its messages. */
  label: string;
  /** The sub-folder of "Information Profile Documents" that keeps the document. */
  folder: string;
  /** The stored file's name without its extension. */
  documentKey: string;
  /** Called with the id of a file the box has just stored. */
  onUpload?(fileId: number): void;
  className?: string;
}

/** The box looks at this many of its folder's newest files. */
const LOOKUP_LIMIT = 100;
/** Moving files out of a wrongly placed folder takes at most this many per pass. */
const CONSOLIDATE_LIMIT = 200;

type Phase = 'idle' | 'saving' | 'syncing';

async function findBoxFile(folderId: number, documentKey: string): Promise<SavedFile | null> {
  return pickBoxFile(await listFiles(folderId, LOOKUP_LIMIT), documentKey);
}

export function DocumentUploadBox({ label, folder, documentKey, onUpload, className }: DocumentUploadBoxProps) {
  const { user } = useAuth();
  const service = useDocumentsService();
  const navigateHome = useHomeNavigation();
  const [folderId, setFolderId] = useState<number | null>(null);
  const [file, setFile] = useState<SavedFile | null>(null);
  const [dismissed, setDismissed] = useState(false);
  const [phase, setPhase] = useState<Phase>('idle');
  const [dragOver, setDragOver] = useState(false);
  const inputRef = useRef<HTMLInputElement | null>(null);
  const live = useRef(true);
  const labelId = useId();
  const busy = phase !== 'idle';
  const copies = cloudCopiesOn(user);

  useEffect(() => {
    live.current = true;
    return () => {
      live.current = false;
    };
  }, []);

  // The box's folder, made when missing; then every stray folder of the same
  // name inside the "Information Profile Documents" tree is emptied into it.
  useEffect(() => {
    let current = true;
    // eslint-disable-next-line react-hooks/set-state-in-effect -- the box takes no upload until the new folder is ready
    setFolderId(null);
    (async () => {
      let ready: Awaited<ReturnType<typeof ensureBoxFolder>>;
      try {
        ready = await ensureBoxFolder(folder);
      } catch (error) {
        console.error(`The folder ${folder} of an upload box could not be prepared:`, errorText(error));
        const category = error instanceof BoxFolderError && error.failure === 'category';
        if (current) {
          toast.error(category ? 'Failed to initialize document folder' : `Failed to initialize ${folder} folder`, {
            description: 'Your documents are safe. Open this section again to retry.',
          });
        }
        return;
      }
      if (!current) return;
      setFolderId(ready.folderId);
      for (const stray of foldersToEmpty(ready.folders, folder, ready.folderId, ready.infoProfileId)) {
        try {
          for (const strayFile of await listFiles(stray.id, CONSOLIDATE_LIMIT)) await moveFile(strayFile.id, ready.folderId);
        } catch (error) {
          console.error(`The files of folder ${stray.id} could not be moved into ${folder}:`, errorText(error));
        }
      }
    })();
    return () => {
      current = false;
    };
  }, [folder]);

  // The box's file: looked up when the folder is known, when the key
  // changes and after every change of the stored files.
  useEffect(() => {
    if (folderId === null) return;
    let current = true;
    const lookUp = () => {
      findBoxFile(folderId, documentKey).then(
        (found) => {
          if (current) setFile(found);
        },
        (error: unknown) => console.error(`The ${label} document could not be looked up:`, errorText(error)),
      );
    };
    lookUp();
    const stop = requests.watch(requestKeys.files, lookUp);
    return () => {
      current = false;
      stop();
    };
  }, [folderId, documentKey, label]);

  const upload = useCallback(
    async (chosen: File) => {
      if (folderId === null) {
        toast.error('Folder not ready. Please try again.');
        return;
      }
      const name = storedUploadName(documentKey, chosen.name);
      setPhase('saving');
      try {
        try {
          await saveUpload(new File([chosen], name, { type: chosen.type }), 'document', folderId);
        } catch (error) {
          console.error(`The ${label} document could not be saved:`, errorText(error));
          toast.error('Failed to upload document', { description: `${errorText(error)}. Nothing was stored; please choose the file again.` });
          return;
        }
        const files = await listFiles(folderId, LOOKUP_LIMIT).catch(() => [] as SavedFile[]);
        const stored = files.find((candidate) => candidate.original_name === name) ?? null;
        if (live.current) {
          setFile(pickBoxFile(files, documentKey) ?? stored);
          setDismissed(false);
        }
        if (stored && onUpload) onUpload(stored.id);
        if (!copies) {
          toast.success(`${label} uploaded`);
          return;
        }
        if (live.current) setPhase('syncing');
        try {
          await sendCloudCopy(service, {
            bytes: new Uint8Array(await chosen.arrayBuffer()),
            fileName: name,
            fileSize: chosen.size,
            mimeType: chosen.type,
            category: folder,
            sectionName: documentKey,
            label,
          });
          toast.success(`${label} uploaded and synced to cloud`);
        } catch (error) {
          console.error(`The cloud copy of the ${label} document failed:`, errorText(error));
          toast.warning('Document saved locally, but cloud sync failed', {
            description: 'The document is safe on this computer. Check your connection; uploading it again makes a new cloud copy.',
          });
        }
      } finally {
        if (live.current) setPhase('idle');
        // The same file can be chosen again.
        if (inputRef.current) inputRef.current.value = '';
      }
    },
    [copies, documentKey, folder, folderId, label, onUpload, service],
  );

  // The chooser's events stop at the box: a form around it (the profile
  // editor) would take a chosen file for an edit of its own fields.
  const uploadLatest = useEffectEvent(upload);
  useEffect(() => {
    const input = inputRef.current;
    if (!input) return;
    const onChange = (event: Event) => {
      event.stopPropagation();
      const chosen = input.files?.[0];
      if (chosen) void uploadLatest(chosen);
    };
    const stop = (event: Event) => event.stopPropagation();
    input.addEventListener('change', onChange);
    input.addEventListener('input', stop);
    return () => {
      input.removeEventListener('change', onChange);
      input.removeEventListener('input', stop);
    };
  });

  const viewInDocuments = () => {
    if (!file) return;
    try {
      if (!navigateHome || folderId === null) throw new Error('the home page is not available');
      navigateHome('documents', { folderId: String(folderId), fileId: String(file.id) });
      toast.info('Navigating to Documents...');
    } catch (error) {
      console.error('Navigating to the document failed:', errorText(error));
      toast.error('Failed to navigate to document');
    }
  };

  const onDrop = (event: DragEvent<HTMLElement>) => {
    event.preventDefault();
    setDragOver(false);
    const dropped = event.dataTransfer.files?.[0];
    if (dropped && !busy) void upload(dropped);
  };

  const shown = dismissed ? null : file;
  return (
    <div className={cn('flex flex-col gap-2', className)} data-upload-box={documentKey} data-ready={folderId !== null}>
      {shown ? (
        <div className="flex items-center gap-3 rounded-lg border bg-card p-3" role="group" aria-label={label}>
          <FileText className="h-8 w-8 shrink-0 text-primary" aria-hidden />
          <div className="flex min-w-0 flex-1 flex-col">
            <span className="text-sm font-medium">{label}</span>
            <span className="truncate text-sm text-muted-foreground">{shown.original_name}</span>
          </div>
          <Button size="sm" variant="outline" onClick={viewInDocuments}>
            View in Documents
          </Button>
          <Button
            size="sm"
            variant="ghost"
            onClick={() => {
              setDismissed(true);
              toast.success('Document removed');
            }}
          >
            Remove
          </Button>
        </div>
      ) : (
        <>
          <div className="flex items-center gap-2 text-sm font-medium">
            <span id={labelId}>{label}</span>
            {copies && (
              <span className="flex items-center gap-1 text-xs font-normal text-muted-foreground">
                <Cloud className="h-3 w-3" aria-hidden />
                Cloud sync enabled
              </span>
            )}
          </div>
          <button
            type="button"
            // Named by the label and the area's own words ("Will Document Click to upload or drag and drop"), so that what it shows is what it is called.
            aria-labelledby={`${labelId} ${labelId}-hint`}
            aria-busy={busy}
            disabled={busy}
            onClick={() => inputRef.current?.click()}
            onDragOver={(event) => {
              event.preventDefault();
              setDragOver(true);
            }}
            onDragLeave={() => setDragOver(false)}
            onDrop={onDrop}
            className={cn(
              'flex flex-col items-center justify-center gap-1 rounded-lg border-2 border-dashed p-6 text-center text-sm',
              'focus-visible:outline-none focus-visible:ring-2 focus-visible:ring-ring disabled:cursor-wait',
              dragOver ? 'border-primary bg-accent' : 'hover:bg-accent/50',
            )}
          >
            {busy ? <Spinner className="h-6 w-6 text-primary" /> : <Upload className="h-6 w-6 text-muted-foreground" aria-hidden />}
            <span id={`${labelId}-hint`} className="flex flex-col">
              <span className="font-medium">
                {phase === 'saving' ? 'Uploading...' : phase === 'syncing' ? 'Syncing to cloud...' : 'Click to upload'}
              </span>
              <span className="text-xs text-muted-foreground">
                {phase === 'saving' ? 'Saving locally' : phase === 'syncing' ? 'Please wait' : 'or drag and drop'}
              </span>
            </span>
          </button>
          <input
            ref={inputRef}
            id={`upload-${documentKey}`}
            type="file"
            className="hidden"
            disabled={busy}
          />
        </>
      )}
    </div>
  );
}
