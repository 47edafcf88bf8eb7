import { describe, expect, it } from 'vitest';
import { firstLink, normaliseDeepLink, readDeepLinkTokens } from './deepLink';

const clean = 'quillory://auth/callback?accessToken=AT&refreshToken=RT';

describe('deep-link normalisation', () => {
  it.each([
    ['a clean link', clean, clean],
    ['tokens after "#"', 'quillory://auth/callback#accessToken=AT&refreshToken=RT', clean],
    ['a second "#" and what follows it', 'quillory://auth/callback#accessToken=AT&refreshToken=RT#junk', clean],
    ['no scheme', 'auth/callback?accessToken=AT&refreshToken=RT', clean],
    ['no scheme, leading slashes', '//auth/callback?accessToken=AT&refreshToken=RT', clean],
    ['the whole link encoded', encodeURIComponent(clean), clean],
  ])('%s', (_case, raw, expected) => {
    expect(normaliseDeepLink(raw)).toBe(expected);
  });

  it('keeps escaped characters of tokens in a clear link', () => {
    const link = `quillory://auth/callback?accessToken=${encodeURIComponent('a+b/c=')}&refreshToken=${encodeURIComponent('r%1')}`;
    expect(readDeepLinkTokens(link)).toEqual({ kind: 'both', accessToken: 'a+b/c=', refreshToken: 'r%1' });
  });

  it('reads the tokens of a link encoded as a whole', () => {
    const inner = `quillory://auth/callback?accessToken=${encodeURIComponent('a+b')}&refreshToken=r`;
    expect(readDeepLinkTokens(encodeURIComponent(inner))).toEqual({ kind: 'both', accessToken: 'a+b', refreshToken: 'r' });
  });
});

describe('deep-link tokens', () => {
  it.each([
    ['quillory://auth/callback?refreshToken=R', { kind: 'refresh-only', refreshToken: 'R' }],
    ['quillory://auth/callback?accessToken=A', { kind: 'access-only', accessToken: 'A' }],
    ['quillory://auth/callback?accessToken=&refreshToken=', { kind: 'none' }],
    ['quillory://auth/callback', { kind: 'none' }],
  ])('%s', (link, expected) => {
    expect(readDeepLinkTokens(link)).toEqual(expected);
  });

  it('fails for a text that is no URL', () => {
    expect(() => readDeepLinkTokens('quillory://[bad')).toThrow();
  });

  it('takes the first link of a delivery', () => {
    expect(firstLink(['quillory://a', 'quillory://b'])).toBe('quillory://a');
    expect(firstLink('quillory://c')).toBe('quillory://c');
    expect(firstLink([])).toBeNull();
    expect(firstLink(null)).toBeNull();
  });
});
