// Reading the tokens of a quillory:// sign-in link, whatever shape the
// operating system or the browser delivered it in.

export const DEEP_LINK_SCHEME = 'quillory://';

// Whether the link's own structure (its "://", "?" or "#") arrived
// URI-encoded, so that the whole text must be decoded once.
function structureIsEncoded(text: string): boolean {
  if (!text.includes('://') && /%3A%2F%2F/i.test(text)) return true;
  return !text.includes('?') && !text.includes('#') && /%3F|%23/i.test(text);
}

/** Brings a delivered link into the form "quillory://...?query". */
export function normaliseDeepLink(raw: string): string {
  let text = raw;
  // A link whose whole text was URI-encoded is decoded once. A link that
  // arrived in clear is left as it is: decoding it again would turn the
  // escapes inside its query values into raw characters and corrupt the
  // tokens ("%2B" would become "+", which a query reads as a blank).
  if (structureIsEncoded(text)) {
    try {
      const decoded = decodeURIComponent(text);
      if (decoded.startsWith(DEEP_LINK_SCHEME) || !decoded.includes('://')) text = decoded;
    } catch {
      // not decodable: used as it is
    }
  }
  // A link without a scheme ("auth/callback?..." or "/auth/callback?...").
  if (!text.includes('://')) text = DEEP_LINK_SCHEME + text.replace(/^\/+/, '');
  // Tokens after a "#" instead of a "?".
  if (!text.includes('?') && text.includes('#')) {
    const hashAt = text.indexOf('#');
    const rest = text.slice(hashAt + 1);
    const secondHash = rest.indexOf('#');
    const fragment = secondHash >= 0 ? rest.slice(0, secondHash) : rest;
    text = `${text.slice(0, hashAt)}?${fragment}`;
  }
  return text;
}

export type DeepLinkTokens =
  | { kind: 'both'; accessToken: string; refreshToken: string }
  | { kind: 'refresh-only'; refreshToken: string }
  | { kind: 'access-only'; accessToken: string }
  | { kind: 'none' };

/** The tokens of a delivered link; throws when the text is no URL. */
export function readDeepLinkTokens(raw: string): DeepLinkTokens {
  const url = new URL(normaliseDeepLink(raw));
  const accessToken = url.searchParams.get('accessToken');
  const refreshToken = url.searchParams.get('refreshToken');
  if (accessToken && refreshToken) return { kind: 'both', accessToken, refreshToken };
  if (refreshToken) return { kind: 'refresh-only', refreshToken };
  if (accessToken) return { kind: 'access-only', accessToken };
  return { kind: 'none' };
}

/** The first link of a delivery: one text or an array of texts. */
export function firstLink(payload: unknown): string | null {
  if (typeof payload === 'string') return payload;
  if (Array.isArray(payload) && typeof payload[0] === 'string') return payload[0];
  return null;
}
