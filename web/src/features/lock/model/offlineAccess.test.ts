import { describe, expect, it } from 'vitest';
import { daysLeft, decideOfflineAccess, offlineWarning, type OfflineFacts } from './offlineAccess';

const DAY = 86_400_000;
const NOW = Date.UTC(2025, 5, 1, 12);

function facts(overrides: Partial<OfflineFacts> & { daysAgo?: number }): OfflineFacts {
  const { daysAgo = 1, ...rest } = overrides;
  return { lastOnline: String(NOW - daysAgo * DAY), trustedToken: 'trusted_1_abc', keptSignIn: true, now: NOW, ...rest };
}

describe('the offline rule', () => {
  it.each([
    ['6.5 days after the last online time', facts({ daysAgo: 6.5 }), null, 'Offline session expires in 1 day(s). Connect to internet soon.'],
    ['exactly 7 days after', facts({ daysAgo: 7 }), null, 'Offline session expires in 0 day(s). Connect to internet soon.'],
    ['a day after', facts({ daysAgo: 1 }), null, null],
    [
      'a moment over 7 days after',
      facts({ daysAgo: 7 + 1 / DAY }),
      'Offline session expired. Please connect to internet (offline for 7 days, max 7 days)',
      null,
    ],
    ['10.9 days after', facts({ daysAgo: 10.9 }), 'Offline session expired. Please connect to internet (offline for 10 days, max 7 days)', null],
    ['an untrusted device', facts({ daysAgo: 1, trustedToken: null }), 'Device not trusted. Please set up PIN or biometric authentication.', null],
    ['no refresh token kept', facts({ daysAgo: 1, keptSignIn: false }), 'No valid authentication found. Please connect to internet.', null],
    ['no last online time', facts({ lastOnline: null }), 'No online session found. Please connect to internet to authenticate.', null],
    ['a last online time that is not a number', facts({ lastOnline: 'yesterday' }), 'No online session found. Please connect to internet to authenticate.', null],
    // The checks run in order: an expired session is refused before the device is looked at.
    [
      'expired on an untrusted device',
      facts({ daysAgo: 8, trustedToken: null, keptSignIn: false }),
      'Offline session expired. Please connect to internet (offline for 8 days, max 7 days)',
      null,
    ],
  ])('%s', (_case, input, refusal, warning) => {
    const access = decideOfflineAccess(input);
    expect(access).toEqual(refusal === null ? { allowed: true } : { allowed: false, reason: refusal });
    if (refusal === null) expect(offlineWarning(daysLeft(input.lastOnline, input.now))).toBe(warning);
  });

  it('never counts fewer than 0 days left', () => {
    expect(daysLeft(String(NOW - 9 * DAY), NOW)).toBe(0);
    expect(daysLeft(String(NOW - 6.5 * DAY), NOW)).toBeCloseTo(0.5);
  });
});
