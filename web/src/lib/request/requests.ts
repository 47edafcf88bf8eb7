// The one shared layer for requests that several views make (files and
// folders from the native side; sections, the family group, cloud documents
// and notifications from the service):
// - identical requests in flight are merged: a second caller with the same
//   key gets the first one's answer instead of a request of its own;
// - nothing is kept once a request has answered, so every later caller (a
//   view that opens, a tab that is shown again, a page that reloads) fetches
//   afresh and never gets a stale list;
// - a change (`changed`, or `mutate` around the call that makes it) lets no
//   later caller join a request that started before it, and tells the views
//   watching that data to fetch again.
// Keys are arrays; a change names a prefix ("files" covers every listing of
// files).

export type RequestKey = readonly (string | number | null)[];

export const requestKeys = {
  files: ['files'],
  folders: ['folders'],
  notifications: ['notifications'],
  sections: ['sections'],
  familyGroup: ['family-group'],
  cloudDocuments: ['cloud-documents'],
} as const satisfies Record<string, RequestKey>;

function idOf(key: RequestKey): string {
  return JSON.stringify(key);
}

function startsWith(key: RequestKey, prefix: RequestKey): boolean {
  return prefix.length <= key.length && prefix.every((part, i) => key[i] === part);
}

interface Watcher {
  key: RequestKey;
  onChange(): void;
}

export class Requests {
  private readonly inFlight = new Map<string, { key: RequestKey; answer: Promise<unknown> }>();
  private readonly watchers = new Set<Watcher>();

  /** The answer of `load`, shared with every caller that asks for the same key while it runs. */
  fetch<T>(key: RequestKey, load: () => Promise<T>): Promise<T> {
    const id = idOf(key);
    const running = this.inFlight.get(id);
    if (running) return running.answer as Promise<T>;
    let started: Promise<T>;
    try {
      started = load();
    } catch (error) {
      started = Promise.reject(error);
    }
    const entry = { key, answer: started as Promise<unknown> };
    this.inFlight.set(id, entry);
    const forget = () => {
      if (this.inFlight.get(id) === entry) this.inFlight.delete(id);
    };
    started.then(forget, forget);
    return started;
  }

  /** The data under these prefixes has changed: no later caller joins an older request, and watchers fetch again. */
  changed(...prefixes: RequestKey[]): void {
    for (const [id, entry] of this.inFlight) {
      if (prefixes.some((prefix) => startsWith(entry.key, prefix))) this.inFlight.delete(id);
    }
    for (const watcher of [...this.watchers]) {
      if (prefixes.some((prefix) => startsWith(watcher.key, prefix) || startsWith(prefix, watcher.key))) watcher.onChange();
    }
  }

  /** Runs a change and then reports it, whether it succeeded or not (a failed one may have changed part). */
  async mutate<T>(prefixes: readonly RequestKey[], change: () => Promise<T>): Promise<T> {
    try {
      return await change();
    } finally {
      this.changed(...prefixes);
    }
  }

  /** Calls `onChange` after every change of the data under `key`; the answer stops watching. */
  watch(key: RequestKey, onChange: () => void): () => void {
    const watcher: Watcher = { key, onChange };
    this.watchers.add(watcher);
    return () => {
      this.watchers.delete(watcher);
    };
  }
}

/** The page's one request layer. */
export const requests = new Requests();
