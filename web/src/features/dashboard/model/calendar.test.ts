import { format } from 'date-fns';
import { describe, expect, it } from 'vitest';
import { dayDots, dayKey, dayName, monthCells } from './calendar';
import type { CalendarEvent } from './documents';

describe('the month grid', () => {
  it.each([
    // April 2026 begins on a Wednesday: three blanks, then 30 days
    [new Date(2026, 3, 17), 3, 30],
    // February 2026 begins on a Sunday
    [new Date(2026, 1, 1), 0, 28],
    // February 2028: leap year, begins on a Tuesday
    [new Date(2028, 1, 29), 2, 29],
  ])('of the month of %s has %i blanks before %i days', (month, blanks, days) => {
    const cells = monthCells(month);
    expect(cells.slice(0, blanks).every((cell) => cell === null)).toBe(true);
    const shown = cells.slice(blanks);
    expect(shown).toHaveLength(days);
    expect(shown.map((day) => day && day.getDate())).toEqual(Array.from({ length: days }, (_, i) => i + 1));
    expect(dayKey(shown[0]!)).toMatch(/-01$/);
  });

  it.each([new Date(2026, 3, 17), new Date(2026, 0, 1), new Date(2028, 1, 29), new Date(2026, 11, 31), new Date(987, 8, 5)])(
    'writes %s as date-fns does: its key "yyyy-MM-dd" and its name "EEEE, MMMM d, yyyy"',
    (day) => {
      expect(dayKey(day)).toBe(format(day, 'yyyy-MM-dd'));
      expect(dayName(day)).toBe(format(day, 'EEEE, MMMM d, yyyy'));
    },
  );

  const event = (type: CalendarEvent['type']): CalendarEvent => ({ date: '2026-04-01', name: 'a.pdf', type });
  it.each([
    [[event('important')], { count: 1, color: 'blue' }],
    [[event('important'), event('expiry')], { count: 2, color: 'red' }],
    [[event('important'), event('important'), event('important'), event('important')], { count: 3, color: 'blue' }],
  ])('marks a day with %j with dots %j', (events, dots) => {
    expect(dayDots(events)).toEqual(dots);
  });
});
