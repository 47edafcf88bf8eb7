import { describe, expect, it } from 'vitest';
import { isDayText, metadataToSave, readFileMetadata } from './metadata';

describe('FileMetadata', () => {
  it('saves no expiry date when it is empty and only the important dates that have a date', () => {
    expect(metadataToSave('', [{ date: '', description: 'undated', reminder: true }])).toEqual({ importantDates: [] });
    expect(
      metadataToSave('2031-02-28', [
        { date: '2030-01-15', description: 'Passport renewal', reminder: true },
        { date: '', description: 'x', reminder: false },
      ]),
    ).toEqual({ expiryDate: '2031-02-28', importantDates: [{ date: '2030-01-15', description: 'Passport renewal', reminder: true }] });
  });

  it.each([
    ['nothing stored', undefined, { importantDates: [] }],
    ['not an object', 'text', { importantDates: [] }],
    ['an array', [], { importantDates: [] }],
    [
      'a stored object',
      { expiryDate: '2030-06-01', importantDates: [{ date: '2029-01-01', description: 'Review', reminder: true }], extra: 1 },
      { expiryDate: '2030-06-01', importantDates: [{ date: '2029-01-01', description: 'Review', reminder: true }] },
    ],
    [
      'damaged entries',
      { expiryDate: '2030-02-30', importantDates: [null, { date: '2029-01-01' }, 'x'] },
      { importantDates: [{ date: '2029-01-01', description: '', reminder: false }] },
    ],
  ])('reads %s', (_what, raw, expected) => {
    expect(readFileMetadata(raw)).toEqual(expected);
  });

  it.each([
    ['2024-02-29', true],
    ['2023-02-29', false],
    ['2024-2-9', false],
    ['29/02/2024', false],
  ])('%s is a day: %s', (text, day) => {
    expect(isDayText(text)).toBe(day);
  });
});
