// Links this run of the application has already processed. Kept in the
// window's session storage, which survives a page load inside the window and
// ends with the application; only a digest of each link is kept, never the
// tokens it carries.
const STORAGE_KEY = 'ql_processed_deep_links';
const MAX_KEPT = 50;

async function digest(text: string): Promise<string> {
  if (globalThis.crypto?.subtle) {
    const bytes = new Uint8Array(await crypto.subtle.digest('SHA-256', new TextEncoder().encode(text)));
    return Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join('');
  }
  // No Web Cryptography (an insecure context): a 64-bit FNV-1a digest.
  let hash = 0xcbf29ce484222325n;
  for (const byte of new TextEncoder().encode(text)) {
    hash ^= BigInt(byte);
    hash = (hash * 0x100000001b3n) & 0xffffffffffffffffn;
  }
  return hash.toString(16).padStart(16, '0');
}

function readKept(): string[] {
  try {
    const parsed: unknown = JSON.parse(window.sessionStorage.getItem(STORAGE_KEY) ?? '[]');
    return Array.isArray(parsed) ? parsed.filter((x): x is string => typeof x === 'string') : [];
  } catch {
    return [];
  }
}

/** Marks the link as processed; answers false when it already was. */
export async function markLinkProcessed(link: string): Promise<boolean> {
  const key = await digest(link);
  const kept = readKept();
  if (kept.includes(key)) return false;
  kept.push(key);
  try {
    window.sessionStorage.setItem(STORAGE_KEY, JSON.stringify(kept.slice(-MAX_KEPT)));
  } catch {
    // storage refused: the link is still processed this once
  }
  return true;
}
