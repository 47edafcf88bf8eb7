import { afterEach, describe, expect, it } from 'vitest';
import type { SavedFile } from '@/features/documents';
import { calendarEvents, expiringDocuments, expiryText, storageUsage } from './documents';

const file = (id: number, name: string, metadata?: unknown, size = 0): SavedFile => ({ id, original_name: name, metadata, size });
const expiring = (id: number, expiryDate: string) => file(id, `doc-${id}.pdf`, { expiryDate, importantDates: [] });

const zone = process.env.TZ;
afterEach(() => {
  process.env.TZ = zone;
});

describe('expiring documents', () => {
  it.each([
    // Auckland at 8 in the morning of 11 March: the day itself, although UTC is still on the 10th
    ['Pacific/Auckland', '2026-03-10T19:00:00Z', '2026-03-11', 'Today!'],
    ['Pacific/Auckland', '2026-03-10T19:00:00Z', '2026-03-12', 'Tomorrow'],
    // Los Angeles at 8 in the evening of 10 March: the 11th is tomorrow, although UTC is already on it
    ['America/Los_Angeles', '2026-03-11T03:00:00Z', '2026-03-11', 'Tomorrow'],
    ['America/Los_Angeles', '2026-03-11T03:00:00Z', '2026-03-10', 'Today!'],
    // two calendar days across the change to daylight saving time (only 47 hours)
    ['America/Los_Angeles', '2026-03-07T20:00:00Z', '2026-03-09', '2d'],
    ['UTC', '2026-03-10T23:59:59Z', '2026-03-10', 'Today!'],
    ['UTC', '2026-03-10T00:00:00Z', '2026-04-09', '30d'],
  ])('in %s at %s a document expiring on %s reads %s', (tz, now, expiryDate, text) => {
    process.env.TZ = tz;
    const [listed] = expiringDocuments([expiring(1, expiryDate)], new Date(now));
    expect(listed && expiryText(listed.daysLeft)).toBe(text);
  });

  it('lists from today to 30 days on, soonest first with ties in their order, at most three', () => {
    process.env.TZ = 'UTC';
    const now = new Date('2026-03-10T12:00:00Z');
    const files = [
      expiring(1, '2026-04-10'), // 31 days
      expiring(2, '2026-03-09'), // yesterday
      expiring(3, '2026-03-20'),
      expiring(4, '2026-03-13'),
      file(5, 'no-date.pdf', { importantDates: [] }),
      expiring(6, '2026-03-13'),
      expiring(7, '2026-03-10'),
      file(8, 'bad-date.pdf', { expiryDate: '2026-02-30', importantDates: [] }),
    ];
    expect(expiringDocuments(files, now).map((d) => [d.id, d.daysLeft])).toEqual([
      [7, 0],
      [4, 3],
      [6, 3],
    ]);
  });
});

describe('calendar events', () => {
  it('gives an expiry event per file with an expiry date and an event per important date that has a date', () => {
    const files = [
      file(1, 'passport.pdf', {
        expiryDate: '2026-05-01',
        importantDates: [
          { date: '2026-04-01', description: 'Renew', reminder: true },
          { date: '', description: 'no date' },
        ],
      }),
      file(2, 'plain.txt'),
    ];
    expect(calendarEvents(files)).toEqual([
      { date: '2026-05-01', name: 'passport.pdf', type: 'expiry' },
      { date: '2026-04-01', name: 'passport.pdf', description: 'Renew', type: 'important' },
    ]);
  });
});

describe('storage use', () => {
  it.each([
    [[], { documents: 0, shareText: '0.0%', sizeText: '0.0 MB of 1 GB', barPercent: 0, full: false }],
    [[536_870_912], { documents: 1, shareText: '50.0%', sizeText: '512.0 MB of 1 GB', barPercent: 50, full: false }],
    [[1_000_000, 48_576], { documents: 2, shareText: '0.1%', sizeText: '1.0 MB of 1 GB', barPercent: (100 * 1_048_576) / 1_073_741_824, full: false }],
    [[1_073_741_824, 1_073_741_824], { documents: 2, shareText: '200.0%', sizeText: '2048.0 MB of 1 GB', barPercent: 100, full: true }],
  ])('of files of %j bytes', (sizes, usage) => {
    expect(storageUsage(sizes.map((size) => ({ size })))).toEqual(usage);
  });
});
