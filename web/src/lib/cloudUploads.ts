// Uploads of a local copy (the profile's envelope, the checklist) to the
// cloud in cloud mode: one upload a fixed delay after the last save,
// retried after 2, 4, 8, 16 and 32 s and then every 60 s until one
// succeeds. Offline no attempt is made; the window's `online` event starts
// a new one.
//
// One uploader serves one kind of copy for the whole page (a retry still
// runs after the view that saved has closed), and its uploads run one at a
// time: an attempt that falls due while another is on its way waits for it
// and then goes in place of that one's retry, so an older copy never lands
// after a newer one. There is at most one retry waiting. Every attempt first
// asks whether anything is still waiting to go up. Saves are numbered, and
// an upload covers only the saves made before it read what it sends, so a
// save made while an upload is on its way is uploaded too.

export const FIRST_RETRY_MS = 2_000;
export const MAX_RETRY_MS = 60_000;

/** The wait before attempt n + 1 after attempt n failed: 2, 4, 8, 16, 32, then 60 seconds. */
export function retryDelayMs(attempt: number): number {
  return Math.min(FIRST_RETRY_MS * 2 ** attempt, MAX_RETRY_MS);
}

export interface CloudUploadDeps {
  /** The wait after the last save before the upload. */
  delayMs: number;
  isCloudMode(): boolean;
  isOnline(): boolean;
  inAppWindow(): boolean;
  /** Reads the saved copy and uploads it; answers whether the service took it. */
  upload(): Promise<boolean>;
  now(): number;
}

export interface CloudUploadListener {
  /** An upload runs (true) or no longer runs (false). */
  syncing(syncing: boolean): void;
  synced(at: Date): void;
}

export class CloudUploads {
  private timer: ReturnType<typeof setTimeout> | null = null;
  private retryTimer: ReturnType<typeof setTimeout> | null = null;
  private savedSeq = 0;
  private uploadedSeq = 0;
  private uploading = false;
  /** The attempt number of an attempt that fell due while an upload was on its way. */
  private due: number | null = null;

  constructor(
    private readonly deps: CloudUploadDeps,
    private listener: CloudUploadListener,
  ) {}

  /** Whether a save has not reached the cloud yet. */
  get pending(): boolean {
    return this.savedSeq > this.uploadedSeq;
  }

  /** Whether an upload is on its way. */
  get syncing(): boolean {
    return this.uploading;
  }

  /** Reports to another listener from now on (the view that shows the status now). */
  listen(listener: CloudUploadListener): void {
    this.listener = listener;
  }

  /** A save of the local copy: in cloud mode the upload is due `delayMs` after the last one. */
  afterSave(): void {
    if (!this.deps.isCloudMode()) return;
    this.savedSeq += 1;
    this.cancel();
    this.timer = setTimeout(() => {
      this.timer = null;
      this.attempt(0);
    }, this.deps.delayMs);
  }

  /** Drops the upload waiting for its delay; a retry already scheduled still runs. */
  cancel(): void {
    if (this.timer !== null) clearTimeout(this.timer);
    this.timer = null;
  }

  /** The computer came online: a waiting upload goes now. */
  online(): void {
    if (this.pending) this.attempt(0);
  }

  offline(): void {
    console.info('Offline: the cloud upload waits until the computer is online again.');
  }

  private attempt(n: number): void {
    if (!this.deps.isCloudMode() || !this.pending) return;
    // Offline or outside the app window nothing is tried; the online event starts again.
    if (!this.deps.isOnline() || !this.deps.inAppWindow()) return;
    if (this.uploading) {
      this.due = this.due === null ? n : Math.min(this.due, n);
      return;
    }
    // This attempt takes the place of any retry still waiting.
    if (this.retryTimer !== null) clearTimeout(this.retryTimer);
    this.retryTimer = null;
    void this.upload(n);
  }

  private async upload(n: number): Promise<void> {
    const covers = this.savedSeq;
    this.uploading = true;
    this.listener.syncing(true);
    let ok: boolean;
    try {
      ok = await this.deps.upload();
    } catch (error) {
      console.error('The cloud upload failed:', error);
      ok = false;
    }
    this.uploading = false;
    this.listener.syncing(false);
    if (ok) {
      this.uploadedSeq = Math.max(this.uploadedSeq, covers);
      this.listener.synced(new Date(this.deps.now()));
    }
    const due = this.due;
    this.due = null;
    if (due !== null) {
      this.attempt(due);
    } else if (!ok) {
      this.retryTimer = setTimeout(() => {
        this.retryTimer = null;
        this.attempt(n + 1);
      }, retryDelayMs(n));
    }
  }
}
