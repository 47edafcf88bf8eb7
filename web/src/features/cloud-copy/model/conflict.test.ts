import { describe, expect, it } from 'vitest';
import { cloudTimeOf, conflictBetween, formatTimeDifference, localTimeOf } from './conflict';

const at = (time: string) => new Date(`2024-05-01T${time}:00Z`).getTime();

describe('formatTimeDifference', () => {
  it.each([
    [90 * 60_000, '1 hour ago'],
    [2_000, '2 seconds ago'],
    [1_000, '1 second ago'],
    [999, '0 second ago'],
    [59 * 60_000 + 59_000, '59 minutes ago'],
    [60_000, '1 minute ago'],
    [25 * 3_600_000, '1 day ago'],
    [3 * 86_400_000 + 5_000, '3 days ago'],
  ])('a difference of %d ms reads %j', (difference, text) => {
    const earlier = at('10:00');
    expect(formatTimeDifference(earlier + difference, earlier)).toBe(text);
  });
});

describe('the conflict rule', () => {
  // An unreadable time stays as it is (the rule ignores it).
  const section = (sectionName: string, time: string) => {
    const ms = at(time);
    return { sectionName, updatedAt: Number.isNaN(ms) ? time : new Date(ms).toISOString() };
  };

  it.each([
    ['a cloud copy 59 minutes newer', [section('assets', '10:59')], { hasConflict: false, cloudNewer: true, localNewer: false }],
    ['a cloud copy 61 minutes newer', [section('assets', '11:01')], { hasConflict: true, cloudNewer: true, localNewer: false }],
    ['a newer local profile', [section('assets', '08:00')], { hasConflict: false, cloudNewer: false, localNewer: true }],
    ['a checklist upload alone', [section('assets', '09:00'), section('checklist', '13:00')], { hasConflict: false, cloudNewer: false, localNewer: true }],
    ['the latest profile section', [section('loans', '09:30'), section('healthcare', '12:00'), section('assets', 'xx')], { hasConflict: true, cloudNewer: true, localNewer: false }],
  ])('%s against a local save at 10:00', (_name, sections, expected) => {
    expect(conflictBetween(at('10:00'), cloudTimeOf(sections))).toMatchObject(expected);
  });

  it.each([
    ['no _lastModified', {}, [section('assets', '13:00')]],
    ['a _lastModified of 0', { _lastModified: 0 }, [section('assets', '13:00')]],
    ['no cloud section', { _lastModified: at('10:00') }, []],
    ['only the checklist in the cloud', { _lastModified: at('10:00') }, [section('checklist', '13:00')]],
  ])('finds no conflict with %s', (_name, profile, sections) => {
    expect(conflictBetween(localTimeOf(profile), cloudTimeOf(sections))).toEqual({
      hasConflict: false,
      localTimestamp: localTimeOf(profile),
      cloudTimestamp: cloudTimeOf(sections),
      localNewer: false,
      cloudNewer: false,
    });
  });
});
