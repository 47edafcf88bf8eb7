// The records the native side keeps beside the profile in the encrypted
// database (the statement's manual items and details), over the page's
// bridge. Outside the app window nothing is kept: a read answers null and a
// write keeps nothing.
import { nativeBridge } from '@/lib/native/bridge';

/** The records the native side keeps beside the profile, by name. */
export type LocalRecordName =
  | 'statement-manual-items'
  | 'statement-manual-items-unreadable'
  | 'statement-item-details'
  | 'statement-item-details-unreadable';

/** A record's text, or null when none is stored. */
export const loadLocalRecord = (name: LocalRecordName): Promise<string | null> =>
  nativeBridge().run<string | null>(null, async (bridge) => {
    const text = await bridge.invoke('load_local_record_cmd', { name });
    return typeof text === 'string' ? text : null;
  });

/** Replaces a record's text (null removes it). */
export const saveLocalRecord = (name: LocalRecordName, value: string | null): Promise<void> =>
  nativeBridge().run(undefined, async (bridge) => {
    await bridge.invoke('save_local_record_cmd', { name, value });
  });
