// The editor's uploads of the whole-profile envelope in cloud mode: one
// upload 5 s after the last save, retried after 2, 4, 8, 16 and 32 s and
// then every 60 s until one succeeds. Offline no attempt is made; the
// window's `online` event starts a new one.
//
// Each chain of attempts is independent (a retry still runs after the
// editor has closed); every attempt first asks whether anything is still
// waiting to go up. Saves are numbered, and an upload covers only the
// saves made before it sealed the profile, so a save made while an upload
// is on its way is uploaded too.

export const CLOUD_UPLOAD_DELAY_MS = 5_000;
export const FIRST_RETRY_MS = 2_000;
export const MAX_RETRY_MS = 60_000;

/** The wait before attempt n + 1 after attempt n failed: 2, 4, 8, 16, 32, then 60 seconds. */
export function retryDelayMs(attempt: number): number {
  return Math.min(FIRST_RETRY_MS * 2 ** attempt, MAX_RETRY_MS);
}

export interface CloudUploadDeps {
  isCloudMode(): boolean;
  isOnline(): boolean;
  inAppWindow(): boolean;
  /** Seals the stored profile and uploads it; answers whether the service took it. */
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
  private savedSeq = 0;
  private uploadedSeq = 0;
  private running = 0;

  constructor(
    private readonly deps: CloudUploadDeps,
    private readonly listener: CloudUploadListener,
  ) {}

  /** Whether a save has not reached the cloud yet. */
  get pending(): boolean {
    return this.savedSeq > this.uploadedSeq;
  }

  /** A save of the profile: in cloud mode the upload is due 5 s after the last one. */
  afterSave(): void {
    if (!this.deps.isCloudMode()) return;
    this.savedSeq += 1;
    if (this.timer !== null) clearTimeout(this.timer);
    this.timer = setTimeout(() => {
      this.timer = null;
      void this.attempt(0);
    }, CLOUD_UPLOAD_DELAY_MS);
  }

  /** The computer came online: a waiting upload goes now. */
  online(): void {
    if (this.pending) void this.attempt(0);
  }

  offline(): void {
    console.info('Offline: the cloud upload waits until the computer is online again.');
  }

  private setRunning(delta: number): void {
    const before = this.running > 0;
    this.running += delta;
    const now = this.running > 0;
    if (before !== now) this.listener.syncing(now);
  }

  private async attempt(n: number): Promise<void> {
    if (!this.deps.isCloudMode() || !this.pending) return;
    // Offline or outside the app window nothing is tried; the online event starts again.
    if (!this.deps.isOnline() || !this.deps.inAppWindow()) return;
    const covers = this.savedSeq;
    this.setRunning(1);
    let ok: boolean;
    try {
      ok = await this.deps.upload();
    } catch (error) {
      console.error('The cloud upload failed:', error);
      ok = false;
    }
    this.setRunning(-1);
    if (ok) {
      this.uploadedSeq = Math.max(this.uploadedSeq, covers);
      this.listener.synced(new Date(this.deps.now()));
      return;
    }
    setTimeout(() => void this.attempt(n + 1), retryDelayMs(n));
  }
}
