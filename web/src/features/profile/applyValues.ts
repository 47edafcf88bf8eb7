// Writing a whole profile into the controls of a container, in the order
// that lets lists and groups appear before their fields are written: the
// counts and answers first, then the plain fields, then once more for the
// keys whose controls appeared meanwhile. The editor applies the stored
// profile this way; the viewer of a shared section applies the section.
import { assignAutoKeys, resolveKeys, writeControlValue, type Profile, type ResolvedKeys } from './formControls';

const nextTurn = () => new Promise<void>((resolve) => setTimeout(resolve, 0));

export interface ApplyOptions {
  /** Whether to stop (the container went away, or another pass began). */
  stale(): boolean;
  /** Runs each batch of writes (the editor marks them as its own, not a person's edits). */
  write?(run: () => void): void;
}

export async function applyValues(container: HTMLElement, profile: Profile, { stale, write = (run) => run() }: ApplyOptions): Promise<void> {
  const writeAll = (keys: ResolvedKeys['priority']) =>
    write(() => {
      for (const [control, value] of keys) {
        if (control.isConnected) writeControlValue(container, control, value);
      }
    });
  assignAutoKeys(container);
  const first = resolveKeys(container, profile, Object.keys(profile));
  writeAll(first.priority);
  await nextTurn();
  if (stale()) return;
  writeAll(first.plain);
  if (first.unresolved.length === 0) return;
  await nextTurn();
  if (stale()) return;
  const second = resolveKeys(container, profile, first.unresolved);
  writeAll(second.priority);
  await nextTurn();
  if (stale()) return;
  writeAll(second.plain);
}
