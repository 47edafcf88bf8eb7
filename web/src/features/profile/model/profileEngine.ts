// The profile editor's engine, one per opened editor: it loads the stored
// profile into the controls, saves the controls 500 ms after the last edit,
// and saves an unsaved edit when the editor closes.
//
// Only a person's edit arms the autosave. The values that a load writes into
// the controls fire the same input and change events (so the panels follow
// them), but they are written while `hydrating` is set and the edit listener
// ignores them: opening the editor never saves by itself. Nothing is saved
// either while the stored profile could not be read: the editor would
// otherwise replace it with whatever the empty form shows.
//
// A save hands the profile it collected back to the panels (the snapshot)
// when it answers, unless the person changed anything after it collected:
// an answer that arrives late never takes the form back past a newer edit,
// and of two saves the older one never replaces what the newer published.
import { errorText } from '@/lib/errors';
import type { ProfileLoad } from '@/features/profile-store';
import { applyValues } from './applyValues';
import {
  assignAutoKeys,
  collectProfile,
  focusIsInFormControl,
  indexControls,
  listFormControls,
  verifyLoaded,
  type Profile,
} from './formControls';

export const AUTOSAVE_DELAY_MS = 500;
export const LOAD_ATTEMPTS = 3;
/** A failed read is tried again this long after; an attempt at showing the profile takes at most this long. */
export const ATTEMPT_DURATION_MS = 600;
/** An attempt that still misses keys ends when no control came or went for this long. */
export const QUIET_MS = 100;

/** Why `saveAhead` stored nothing while the editor may not save. */
export const NOT_SAVABLE_NOW = 'the profile cannot be saved right now';

export type LoadState = { kind: 'loading' } | { kind: 'loaded' } | { kind: 'failed'; error: string };

export interface EngineDeps {
  load(): Promise<ProfileLoad>;
  save(profile: Profile): Promise<void>;
  now(): number;
}

export interface EngineListener {
  /** The profile that the panels read (`EditorSnapshot`) was replaced. */
  snapshot(profile: Profile): void;
  saving(saving: boolean): void;
  saved(at: Date): void;
  loadState(state: LoadState): void;
}

function isEditTarget(target: EventTarget | null): boolean {
  return target instanceof HTMLInputElement || target instanceof HTMLTextAreaElement || target instanceof HTMLSelectElement;
}

const delay = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

// The stages of an opening, as entries of the page's performance timeline
// (User Timing) that profiling tools and the editor's benchmark read: the
// marks "profile-editor:read" (the stored profile read before the panels
// were made), "profile-editor:attached" (the panels made) and
// "profile-editor:loaded", and the measures "profile-editor:place-values"
// and "profile-editor:verify", one per round. An opening replaces the
// entries of the one before.
const TIMING = 'profile-editor:';
const timeline = typeof performance !== 'undefined' && typeof performance.mark === 'function' ? performance : null;

function markStage(stage: 'read' | 'attached' | 'loaded'): void {
  if (!timeline) return;
  if (stage === 'read') {
    for (const name of ['read', 'attached', 'loaded']) timeline.clearMarks(TIMING + name);
    for (const name of ['place-values', 'verify']) timeline.clearMeasures(TIMING + name);
  }
  timeline.mark(TIMING + stage);
}

function measureSince(stage: 'place-values' | 'verify', start: number): void {
  timeline?.measure(TIMING + stage, { start, end: timeline.now() });
}

const now = () => (timeline ? timeline.now() : 0);

const CONTROLS = 'input, textarea, select';

/** The profile without the keys already tried. */
function untried(profile: Profile, tried: ReadonlySet<string>): Profile {
  if (tried.size === 0) return profile;
  return Object.fromEntries(Object.entries(profile).filter(([key]) => !tried.has(key)));
}

function touchesControls(records: MutationRecord[]): boolean {
  const isOrHolds = (node: Node) => node instanceof Element && (node.matches(CONTROLS) || node.querySelector(CONTROLS) !== null);
  return records.some((record) => Array.from(record.addedNodes).some(isOrHolds) || Array.from(record.removedNodes).some(isOrHolds));
}

/** Watches the form controls of a container come and go, as its panels render. */
function watchControls(container: HTMLElement) {
  let changes = 0;
  let waiter: (() => void) | null = null;
  const observer = new MutationObserver((records) => {
    if (!touchesControls(records)) return;
    changes += 1;
    waiter?.();
  });
  observer.observe(container, { childList: true, subtree: true });
  /** Whether a control comes or goes within `ms`. */
  const changedWithin = (ms: number) =>
    new Promise<boolean>((resolve) => {
      const timer = setTimeout(() => {
        waiter = null;
        resolve(false);
      }, ms);
      waiter = () => {
        clearTimeout(timer);
        waiter = null;
        resolve(true);
      };
    });
  return {
    /** How many times controls came or went so far. */
    get changes() {
      return changes;
    },
    changedWithin,
    /** Resolves after a turn of the event loop in which no control came or went (at the latest at `until`). */
    async settled(until: number): Promise<void> {
      for (;;) {
        const before = changes;
        await delay(0);
        if (changes === before || Date.now() >= until) return;
      }
    },
    stop: () => {
      waiter = null;
      observer.disconnect();
    },
  };
}

export class ProfileEditorEngine {
  private container: HTMLElement | null = null;
  private timer: ReturnType<typeof setTimeout> | null = null;
  private hydrating = 0;
  private closed = false;
  private suspended = false;
  private run = 0;
  private state: LoadState = { kind: 'loading' };
  // The read made before the panels existed, until the load takes it.
  private firstRead: Promise<ProfileLoad> | null = null;
  // The profile last handed to the panels as the snapshot by a load.
  private adopted: Profile | null = null;
  // Edits are numbered; a save covers the edits made before it collected.
  private editSeq = 0;
  private savedSeq = 0;
  // Every change of the form, also one that stores nothing by itself (an
  // empty list item added): a save publishes its profile only while no
  // change came after it collected.
  private changeSeq = 0;
  // The edit number of the profile kept as the saved copy.
  private copySeq = 0;
  // Work that must end before a save collects (stored files renamed to
  // follow a list item): saves wait for it.
  private readonly holds = new Set<Promise<unknown>>();
  private inFlight: { seq: number; done: Promise<boolean> } | null = null;
  private savedCopyValue: Profile = {};

  constructor(
    private readonly deps: EngineDeps,
    private readonly listener: EngineListener,
  ) {}

  private readonly onEdit = (event: Event) => {
    if (isEditTarget(event.target)) this.markEdited();
  };

  /**
   * An edit that fires no input or change event (a list item removed by a
   * button): it arms the autosave like one that does.
   */
  markEdited(): void {
    if (this.hydrating > 0 || this.closed || !this.container || this.state.kind !== 'loaded') return;
    this.editSeq += 1;
    this.changeSeq += 1;
    if (!this.suspended) this.restartTimer();
  }

  /**
   * A change of the form that stores nothing by itself (an empty list item
   * added): no save is armed, but a save under way no longer hands its
   * older profile back to the panels.
   */
  markChanged(): void {
    if (this.hydrating > 0 || this.closed) return;
    this.changeSeq += 1;
  }

  /**
   * Runs `task` while every save waits: a save that is due collects the
   * form only after the task has ended, whether it succeeded or not.
   */
  hold<T>(task: () => Promise<T>): Promise<T> {
    const running = task();
    const settled = running.then(
      () => undefined,
      () => undefined,
    );
    this.holds.add(settled);
    void settled.then(() => this.holds.delete(settled));
    return running;
  }

  private async heldWorkDone(): Promise<void> {
    while (this.holds.size > 0) await Promise.all([...this.holds]);
  }

  /**
   * Saves nothing until `resume`: another version of the profile is being
   * stored in place of what the editor shows (the page loads afresh after).
   */
  suspend(): void {
    this.suspended = true;
    this.cancelTimer();
  }

  /** Saves again after `suspend`; an edit made meanwhile is saved as usual. */
  resume(): void {
    if (!this.suspended) return;
    this.suspended = false;
    if (this.dirty && !this.closed) this.restartTimer();
  }

  /** Starts listening to edits inside the container, and the load. */
  attach(container: HTMLElement): void {
    if (this.closed || this.container) return;
    this.container = container;
    markStage('attached');
    container.addEventListener('input', this.onEdit);
    container.addEventListener('change', this.onEdit);
    this.startLoad();
  }

  /** Whether loaded values are being written into the controls right now. */
  get isHydrating(): boolean {
    return this.hydrating > 0;
  }

  get loadState(): LoadState {
    return this.state;
  }

  /** The last profile loaded or saved. */
  get savedCopy(): Profile {
    return this.savedCopyValue;
  }

  /** Whether an edit has not been saved yet. */
  get dirty(): boolean {
    return this.editSeq > this.savedSeq;
  }

  /** Loads again after a failed load. */
  retry(): void {
    if (this.closed || this.state.kind === 'loading') return;
    this.startLoad();
  }

  /**
   * The editor goes away: stop listening and, when an edit has not been
   * saved yet, save what the controls show now. Nothing is saved otherwise.
   */
  close(): Promise<void> {
    if (this.closed) return Promise.resolve();
    this.closed = true;
    this.run += 1;
    this.cancelTimer();
    this.container?.removeEventListener('input', this.onEdit);
    this.container?.removeEventListener('change', this.onEdit);
    return this.saveUnsaved('on closing the editor');
  }

  /** Saves an unsaved edit now (the page is going away); the editor stays open. */
  flush(): Promise<void> {
    if (this.closed) return Promise.resolve();
    this.cancelTimer();
    return this.saveUnsaved('before the page went away');
  }

  private async saveUnsaved(when: string): Promise<void> {
    await this.heldWorkDone();
    if (this.suspended || !this.dirty || this.state.kind !== 'loaded' || !this.container) return;
    const seq = this.editSeq;
    const profile = this.collect();
    const pending = this.inFlight;
    if (pending && pending.seq >= seq && (await pending.done)) return;
    try {
      await this.deps.save(profile);
      this.recordSaved(seq, profile);
    } catch (error) {
      console.error(`The profile could not be saved ${when}:`, errorText(error));
    }
  }

  /** A save of the edits up to `seq` answered: the saved copy is the newest profile stored. */
  private recordSaved(seq: number, profile: Profile): void {
    this.savedSeq = Math.max(this.savedSeq, seq);
    if (seq >= this.copySeq) {
      this.copySeq = seq;
      this.savedCopyValue = profile;
    }
    this.listener.saved(new Date(this.deps.now()));
  }

  private collect(): Profile {
    return { ...collectProfile(this.container), _lastModified: this.deps.now() };
  }

  private restartTimer(): void {
    this.cancelTimer();
    this.timer = setTimeout(() => {
      this.timer = null;
      void this.saveNow();
    }, AUTOSAVE_DELAY_MS);
  }

  private cancelTimer(): void {
    if (this.timer !== null) clearTimeout(this.timer);
    this.timer = null;
  }

  /** The autosave: collect every control, stamp `_lastModified`, save. */
  async saveNow(): Promise<boolean> {
    await this.heldWorkDone();
    if (!this.container || this.closed || this.suspended || this.state.kind !== 'loaded') return false;
    const seq = this.editSeq;
    const change = this.changeSeq;
    const profile = this.collect();
    this.listener.saving(true);
    const done = this.deps.save(profile).then(
      () => true,
      (error: unknown) => {
        console.error('The profile could not be saved:', errorText(error));
        return false;
      },
    );
    this.inFlight = { seq, done };
    const ok = await done;
    if (this.inFlight?.done === done) this.inFlight = null;
    this.listener.saving(false);
    if (!ok) return false;
    this.recordSaved(seq, profile);
    // The form changed since this save collected: what it collected is
    // older than what the panels show, and a newer save follows.
    if (change !== this.changeSeq) return true;
    if (!this.closed && this.container && !focusIsInFormControl(this.container.ownerDocument)) {
      this.listener.snapshot(profile);
    }
    return true;
  }

  /**
   * Saves at once the profile that the form will hold after a change that
   * is not on screen yet (list items whose stored documents have just been
   * renamed to follow them): `change` turns what the form holds now into
   * it. Called inside `hold`, so no other save collects until the change is
   * on screen; a save already under way answers first, so the two never
   * cross. Rejects with the reason when nothing was stored, also when
   * nothing may be saved now. The closing save waits for it (it waits for
   * held work), and a close meanwhile does not stop it: the stored profile
   * then matches the renamed documents.
   */
  async saveAhead(change: (profile: Profile) => Profile): Promise<void> {
    const pending = this.inFlight;
    if (pending) await pending.done;
    if (!this.container || this.suspended || this.state.kind !== 'loaded') throw new Error(NOT_SAVABLE_NOW);
    const seq = this.editSeq;
    const profile = change(this.collect());
    this.listener.saving(true);
    try {
      await this.deps.save(profile);
    } finally {
      this.listener.saving(false);
    }
    this.recordSaved(seq, profile);
  }

  // ---- loading ------------------------------------------------------------------

  /**
   * The first read of the stored profile, made before the panels exist so
   * that they are made with its values (it becomes the snapshot at once);
   * the load that `attach` starts takes it as its first attempt's read.
   */
  read(): Promise<ProfileLoad> {
    this.firstRead ??= this.loadOnce().then((result) => {
      markStage('read');
      if (result.ok && result.profile && !this.closed) this.adopt(result.profile);
      return result;
    });
    return this.firstRead;
  }

  private setState(state: LoadState): void {
    this.state = state;
    this.listener.loadState(state);
  }

  private startLoad(): void {
    this.run += 1;
    const run = this.run;
    this.setState({ kind: 'loading' });
    void this.loadWithVerification(run);
  }

  private stale(run: number): boolean {
    return this.closed || run !== this.run || !this.container;
  }

  /** Runs `write` with the edit listener deaf to the events it fires. */
  private hydrate(write: () => void): void {
    this.hydrating += 1;
    try {
      write();
    } finally {
      this.hydrating -= 1;
    }
  }

  private adopt(profile: Profile): void {
    this.savedCopyValue = profile;
    if (this.adopted === profile) return;
    this.adopted = profile;
    this.listener.snapshot(profile);
  }

  /** One read of the stored profile; a thrown error is a failed load. */
  private async loadOnce(): Promise<ProfileLoad> {
    try {
      return await this.deps.load();
    } catch (error) {
      return { ok: false, error: errorText(error) };
    }
  }

  /** The read made before the panels existed, once; later attempts read again. */
  private nextRead(): Promise<ProfileLoad> {
    const first = this.firstRead;
    this.firstRead = null;
    return first ?? this.loadOnce();
  }

  /**
   * Up to three attempts: each reads the stored profile until one read
   * succeeds, then places it in the controls and verifies that every key is
   * shown. Three failed reads leave the editor failed (nothing is saved over
   * the stored profile); three failed verifications are only logged.
   */
  private async loadWithVerification(run: number): Promise<void> {
    let lastError = '';
    let profile: Profile | null = null;
    for (let attempt = 1; attempt <= LOAD_ATTEMPTS; attempt += 1) {
      if (profile === null) {
        const result = await this.nextRead();
        if (this.stale(run)) return;
        if (!result.ok) {
          lastError = result.error;
          console.error(`Loading the profile failed (attempt ${attempt} of ${LOAD_ATTEMPTS}):`, result.error);
          if (attempt < LOAD_ATTEMPTS) await delay(ATTEMPT_DURATION_MS);
          if (this.stale(run)) return;
          continue;
        }
        profile = result.profile ?? {};
        if (result.profile) this.adopt(result.profile);
      }
      const ratio = await this.placeAndVerify(run, profile);
      if (this.stale(run)) return;
      if (ratio === 1) break;
      console.warn(`The loaded profile is not fully shown (${Math.round(ratio * 100)} % of its fields, attempt ${attempt})`);
    }
    if (this.stale(run)) return;
    markStage('loaded');
    if (profile !== null) this.setState({ kind: 'loaded' });
    else this.setState({ kind: 'failed', error: lastError });
  }

  /**
   * One attempt at showing the profile. The panels render it from the
   * snapshot by themselves, so each round first verifies, and only when keys
   * are missing writes the values that the controls do not show (automatic
   * keys, values that arrived after the panels were made), then waits for
   * the panels to render again. The attempt ends when every key is shown,
   * or with keys still missing when the controls stop changing (or after
   * ATTEMPT_DURATION_MS); answers `verifyLoaded`.
   */
  private async placeAndVerify(run: number, profile: Profile): Promise<number> {
    const container = this.container as HTMLElement;
    const change = this.changeSeq;
    const watch = watchControls(container);
    const until = Date.now() + ATTEMPT_DURATION_MS;
    // Each key is written at most once per attempt: a value its control
    // cannot show stays as the control shows it.
    const tried = new Set<string>();
    try {
      // The panels were made with the snapshot's values: the first round
      // looks at once, later rounds after the panels have rendered again.
      for (let round = 0; ; round += 1) {
        if (round > 0) await watch.settled(until);
        if (this.stale(run)) return 0;
        const seen = watch.changes;
        const verifying = now();
        const controls = listFormControls(container);
        assignAutoKeys(container, controls);
        const ratio = verifyLoaded(container, profile, indexControls(container, controls));
        measureSince('verify', verifying);
        if (ratio === 1) return 1;
        const placing = now();
        // A person's change since the attempt began is newer than the stored profile.
        const written =
          change === this.changeSeq
            ? await applyValues(container, untried(profile, tried), { stale: () => this.stale(run), write: (batch) => this.hydrate(batch) })
            : [];
        measureSince('place-values', placing);
        if (this.stale(run)) return 0;
        for (const key of written) tried.add(key);
        if (Date.now() >= until) return verifyLoaded(container, profile);
        if (written.length === 0 && watch.changes === seen && !(await watch.changedWithin(QUIET_MS))) return ratio;
        if (this.stale(run)) return 0;
      }
    } finally {
      watch.stop();
    }
  }
}
