// The month calendar of the date pickers: days as "yyyy-MM-dd" texts, the
// weeks of a month, and the day a key press moves to.
import { addDays, addMonths, endOfMonth, endOfWeek, format, isValid, parse, startOfMonth, startOfWeek } from 'date-fns';

export const DAY_FORMAT = 'yyyy-MM-dd';

/** The day a "yyyy-MM-dd" text names, or null. */
export function parseDay(text: string): Date | null {
  if (!/^\d{4}-\d{2}-\d{2}$/.test(text)) return null;
  const date = parse(text, DAY_FORMAT, new Date(2000, 0, 1));
  return isValid(date) && format(date, DAY_FORMAT) === text ? date : null;
}

export function dayText(date: Date): string {
  return format(date, DAY_FORMAT);
}

/** The long form a picker shows ("March 5th, 2024"). */
export function longDay(text: string): string | null {
  const date = parseDay(text);
  return date ? format(date, 'PPP') : null;
}

/** The weeks (Sunday first) that cover the month of `month`, each seven days. */
export function monthWeeks(month: Date): Date[][] {
  const weeks: Date[][] = [];
  const last = endOfWeek(endOfMonth(month));
  for (let day = startOfWeek(startOfMonth(month)); day <= last; ) {
    const week: Date[] = [];
    for (let i = 0; i < 7; i += 1) {
      week.push(day);
      day = addDays(day, 1);
    }
    weeks.push(week);
  }
  return weeks;
}

/** Where a key moves the focused day of the calendar; null for other keys. */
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
