// The save-and-sync status shown in the home shell's header. The "Saving"
// label stays on for 1,000 ms after the last local save ends, so saves that
// follow each other closely show no gap.
export const SAVING_HIDE_DELAY_MS = 1000;

export interface SyncStatusState {
  isSavingLocal: boolean;
  isSyncingCloud: boolean;
  lastCloudSyncAt: Date | null;
  displaySaving: boolean;
  hasEverSynced: boolean;
}

export const INITIAL_SYNC_STATUS: SyncStatusState = {
  isSavingLocal: false,
  isSyncingCloud: false,
  lastCloudSyncAt: null,
  displaySaving: false,
  hasEverSynced: false,
};

export interface Timers {
  setTimeout(fn: () => void, ms: number): unknown;
  clearTimeout(handle: unknown): void;
}

/**
 * The status with its one timer. `onChange` receives every new state; the
 * React provider keeps it in its state, tests read it directly.
 */
export class SyncStatusMachine {
  private state: SyncStatusState = { ...INITIAL_SYNC_STATUS };
  private hideTimer: unknown = null;

  constructor(
    private readonly onChange: (state: SyncStatusState) => void,
    private readonly timers: Timers = {
      setTimeout: (fn, ms) => globalThis.setTimeout(fn, ms),
      clearTimeout: (handle) => globalThis.clearTimeout(handle as ReturnType<typeof setTimeout>),
    },
  ) {}

  get current(): SyncStatusState {
    return this.state;
  }

  private update(patch: Partial<SyncStatusState>): void {
    this.state = { ...this.state, ...patch };
    this.onChange(this.state);
  }

  private cancelHide(): void {
    if (this.hideTimer !== null) {
      this.timers.clearTimeout(this.hideTimer);
      this.hideTimer = null;
    }
  }

  setSavingLocal(saving: boolean): void {
    if (saving) {
      this.cancelHide();
      this.update({ isSavingLocal: true, displaySaving: true });
      return;
    }
    const wasSaving = this.state.isSavingLocal;
    this.update({ isSavingLocal: false });
    if (wasSaving && this.state.displaySaving) {
      this.cancelHide();
      this.hideTimer = this.timers.setTimeout(() => {
        this.hideTimer = null;
        if (!this.state.isSavingLocal) this.update({ displaySaving: false });
      }, SAVING_HIDE_DELAY_MS);
    }
  }

  setSyncingCloud(syncing: boolean): void {
    this.update({ isSyncingCloud: syncing });
  }

  setLastCloudSync(at: Date | null): void {
    this.update({ lastCloudSyncAt: at, hasEverSynced: this.state.hasEverSynced || at !== null });
  }

  dispose(): void {
    this.cancelHide();
  }
}
