// The month grid of the calendar: weeks start on Sunday; a day is named by
// its "yyyy-MM-dd" text and, for assistive technology, written out. Days are
// named directly, without date-fns' format, as a month's grid names every
// one of its days each time it is drawn.
import { addDays, addMonths, endOfMonth, endOfWeek, startOfMonth, startOfWeek } from 'date-fns';

/** What marks a day: dots under its number, and words added to its name. */
export interface DayMark {
  /** How many dots (three at the most are drawn). */
  dots: number;
  color: 'red' | 'blue';
  /** Said after the day's name: "2 events". */
  note: string;
}

export const WEEKDAY_HEADINGS = ['Su', 'Mo', 'Tu', 'We', 'Th', 'Fr', 'Sa'] as const;

const WEEKDAYS = ['Sunday', 'Monday', 'Tuesday', 'Wednesday', 'Thursday', 'Friday', 'Saturday'];
const MONTHS = ['January', 'February', 'March', 'April', 'May', 'June', 'July', 'August', 'September', 'October', 'November', 'December'];

const pad = (value: number, width: number) => String(value).padStart(width, '0');

/** "yyyy-MM-dd" of a day. */
export function dayKey(day: Date): string {
  return `${pad(day.getFullYear(), 4)}-${pad(day.getMonth() + 1, 2)}-${pad(day.getDate(), 2)}`;
}

/** A day written out, "Friday, April 17, 2026" (date-fns' "EEEE, MMMM d, yyyy"). */
export function dayName(day: Date): string {
  return `${WEEKDAYS[day.getDay()]}, ${MONTHS[day.getMonth()]} ${day.getDate()}, ${pad(day.getFullYear(), 4)}`;
}

/** The month of a day, "April 2026" (date-fns' "MMMM yyyy"). */
export function monthTitle(day: Date): string {
  return `${MONTHS[day.getMonth()]} ${pad(day.getFullYear(), 4)}`;
}

/**
 * The weeks (Sunday first) that cover the month of `month`, seven cells
 * each. The cells before the 1st and after the last day hold the days of
 * the months around it with `outsideDays`, else null (blank).
 */
export function monthWeeks(month: Date, outsideDays: boolean): (Date | null)[][] {
  const first = startOfMonth(month);
  const last = endOfMonth(month);
  const weeks: (Date | null)[][] = [];
  for (let day = startOfWeek(first); day <= last; ) {
    const week: (Date | null)[] = [];
    for (let i = 0; i < 7; i += 1) {
      week.push(outsideDays || (day >= first && day <= last) ? day : null);
      day = addDays(day, 1);
    }
    weeks.push(week);
  }
  return weeks;
}

/** Where a key moves the focused day of the grid; null for other keys. */
export function movedDay(day: Date, key: string): Date | null {
  switch (key) {
    case 'ArrowLeft':
      return addDays(day, -1);
    case 'ArrowRight':
      return addDays(day, 1);
    case 'ArrowUp':
      return addDays(day, -7);
    case 'ArrowDown':
      return addDays(day, 7);
    case 'PageUp':
      return addMonths(day, -1);
    case 'PageDown':
      return addMonths(day, 1);
    case 'Home':
      return startOfWeek(day);
    case 'End':
      return endOfWeek(day);
    default:
      return null;
  }
}
