// A record of the web interface kept by the native side beside the profile,
// in the encrypted database (the statement's manual items and details): read
// once per page, changed one change after another.
//
// Earlier versions kept these records in local storage, in the clear. The
// first read in the app window moves such a record over: it is written to
// the database (joined with one already there), and only then removed from
// local storage. Outside the app window nothing is kept and local storage is
// left as it is.
import { localGet, localRemove } from '@/lib/storage';
import { nativeBridge, type NativeBridge } from '@/lib/native/bridge';
import { loadLocalRecord, saveLocalRecord, type LocalRecordName } from '../api/localRecords';

export interface KeptRecordRules {
  /** Whether a stored text can be read; one that cannot is set aside before the record is changed, never written over. */
  readable(text: string): boolean;
  /**
   * Joins the text left in local storage with the one the database already
   * holds; null when the two cannot be joined, and the text left behind is
   * then set aside.
   */
  join(kept: string, left: string): string | null;
  /** Where text that cannot be read is set aside (the record's name followed by "-unreadable"). */
  aside?: KeptRecord;
}

/** Two texts set aside, one after the other; a text already there is not added again. */
export function joinSetAside(kept: string, left: string): string {
  return kept.includes(left) ? kept : `${kept}\n${left}`;
}

/** The rules of a record that holds texts set aside: any text is kept as it is. */
export const SET_ASIDE_RULES: KeptRecordRules = { readable: () => true, join: joinSetAside };

export class KeptRecord {
  private text: string | null = null;
  // The bridge the text was read through: a page has one, but unit tests
  // install a fresh one for each case, which must read afresh.
  private readFrom: NativeBridge | null = null;
  private loading: Promise<string | null> | null = null;
  private tail: Promise<unknown> = Promise.resolve();

  constructor(
    readonly name: LocalRecordName,
    private readonly rules: KeptRecordRules,
  ) {}

  /**
   * The stored text (null: none), once the changes asked for before have
   * been made. The record is read once per page; a failed read is tried
   * again by the next call.
   */
  read(): Promise<string | null> {
    return this.tail.catch(() => undefined).then(() => this.readStored());
  }

  /**
   * Replaces the text with what `change` makes of the stored one (null
   * removes the record). Changes run one after another, each on the text the
   * one before left; a change that leaves the text as it is writes nothing.
   * A stored text that cannot be read is set aside first.
   */
  update(change: (text: string | null) => string | null): Promise<void> {
    const run = this.tail
      .catch(() => undefined)
      .then(async () => {
        const current = await this.readStored();
        const next = change(current);
        if (next === current) return;
        if (current !== null && !this.rules.readable(current)) await this.setAside(current);
        await saveLocalRecord(this.name, next);
        this.text = next;
      });
    this.tail = run;
    return run;
  }

  private setAside(text: string): Promise<void> {
    const aside = this.rules.aside;
    if (!aside) return Promise.reject(new Error(`${this.name} has no record to set text aside in`));
    return aside.update((kept) => (kept === null ? text : joinSetAside(kept, text)));
  }

  private readStored(): Promise<string | null> {
    if (this.readFrom === nativeBridge()) return Promise.resolve(this.text);
    this.loading ??= this.readOnce().finally(() => {
      this.loading = null;
    });
    return this.loading;
  }

  private async readOnce(): Promise<string | null> {
    const bridge = nativeBridge();
    let kept = await loadLocalRecord(this.name);
    if (bridge.inAppWindow) {
      kept = await this.moveOver(kept);
      // The set-aside record's own text left in local storage moves too.
      if (this.rules.aside) await this.rules.aside.read();
    }
    this.text = kept;
    this.readFrom = bridge;
    return kept;
  }

  /** Moves the text left in local storage under this name into the database; answers the stored text. */
  private async moveOver(kept: string | null): Promise<string | null> {
    const left = localGet(this.name);
    if (left === null) return kept;
    let next = kept === null ? left : this.rules.join(kept, left);
    if (next === null) {
      await this.setAside(left);
      next = kept;
    } else if (next !== kept) {
      await saveLocalRecord(this.name, next);
    }
    localRemove(this.name);
    return next;
  }
}
