import { format } from 'date-fns';
import { describe, expect, it } from 'vitest';
import { dayKey, dayName, monthTitle, monthWeeks, movedDay } from './monthGrid';

describe('the month grid', () => {
  it.each([
    // April 2026 begins on a Wednesday and ends on a Thursday: three blanks, 30 days, two blanks
    [new Date(2026, 3, 17), 3, 30, 2],
    // February 2026 begins on a Sunday and fills four weeks
    [new Date(2026, 1, 1), 0, 28, 0],
    // February 2028: leap year, begins on a Tuesday
    [new Date(2028, 1, 29), 2, 29, 4],
  ])('of the month of %s has %i blanks, %i days and %i blanks', (month, before, days, after) => {
    const cells = monthWeeks(month, false).flat();
    expect(cells.length % 7).toBe(0);
    expect(cells.map((cell) => (cell === null ? null : cell.getDate()))).toEqual([
      ...Array<null>(before).fill(null),
      ...Array.from({ length: days }, (_, i) => i + 1),
      ...Array<null>(after).fill(null),
    ]);
    // With the days around it, the same weeks hold the last days before and the first days after.
    const full = monthWeeks(month, true).flat();
    expect(full.map((day) => dayKey(day!))).toEqual(cells.map((_, i) => dayKey(new Date(month.getFullYear(), month.getMonth(), 1 - before + i))));
  });

  it.each([new Date(2026, 3, 17), new Date(2026, 0, 1), new Date(2028, 1, 29), new Date(2026, 11, 31), new Date(987, 8, 5)])(
    'writes %s as date-fns does: its key "yyyy-MM-dd", its name "EEEE, MMMM d, yyyy" and its month "MMMM yyyy"',
    (day) => {
      expect(dayKey(day)).toBe(format(day, 'yyyy-MM-dd'));
      expect(dayName(day)).toBe(format(day, 'EEEE, MMMM d, yyyy'));
      expect(monthTitle(day)).toBe(format(day, 'MMMM yyyy'));
    },
  );

  it.each([
    ['ArrowLeft', '2026-04-16'],
    ['ArrowRight', '2026-04-18'],
    ['ArrowUp', '2026-04-10'],
    ['ArrowDown', '2026-04-24'],
    ['PageUp', '2026-03-17'],
    ['PageDown', '2026-05-17'],
    ['Home', '2026-04-12'],
    ['End', '2026-04-18'],
    ['a', null],
  ])('moves the focused day from Friday 17 April 2026 with %s to %s', (key, day) => {
    const moved = movedDay(new Date(2026, 3, 17), key);
    expect(moved && dayKey(moved)).toBe(day);
  });
});
