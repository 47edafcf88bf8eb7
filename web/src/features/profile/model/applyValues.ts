// Writing a whole profile into the controls of a container, in the order
// that lets lists and groups appear before their fields are written: the
// counts and answers first, then the plain fields, then once more for the
// keys whose controls appeared meanwhile. A control that already shows its
// value is left alone: writing it again would change nothing but fire events
// that make its panel render again. The editor places the stored profile
// this way; the viewer of a shared section applies the section.
import { assignAutoKeys, holdsValue, resolveKeys, writeControlValue, type Profile, type ResolvedKeys } from './formControls';

const nextTurn = () => new Promise<void>((resolve) => setTimeout(resolve, 0));

export interface ApplyOptions {
  /** Whether to stop (the container went away, or another pass began). */
  stale(): boolean;
  /** Runs each batch of writes (the editor marks them as its own, not a person's edits). */
  write?(run: () => void): void;
}

/** Answers the keys whose values were written. */
export async function applyValues(container: HTMLElement, profile: Profile, { stale, write = (run) => run() }: ApplyOptions): Promise<string[]> {
  const written: string[] = [];
  // A control found before a turn may have taken its value meanwhile (its list item rendered it).
  const writeAll = (keys: ResolvedKeys['priority']) => {
    if (keys.length === 0) return;
    write(() => {
      for (const [key, control, value] of keys) {
        if (!control.isConnected || holdsValue(container, control, value)) continue;
        if (writeControlValue(container, control, value)) written.push(key);
      }
    });
  };
  /** Counts and answers, then a turn for what they show, then the rest; answers the keys that found no control. */
  const pass = async (keys: string[]): Promise<string[] | null> => {
    const found = resolveKeys(container, profile, keys, { skipHeld: true });
    writeAll(found.priority);
    if (found.priority.length > 0) {
      await nextTurn();
      if (stale()) return null;
    }
    writeAll(found.plain);
    return found.unresolved;
  };
  assignAutoKeys(container);
  const unresolved = await pass(Object.keys(profile));
  if (unresolved === null || unresolved.length === 0) return written;
  await nextTurn();
  if (!stale()) await pass(unresolved);
  return written;
}
