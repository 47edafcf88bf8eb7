// The date picker's value: a day as its "yyyy-MM-dd" text, and the long
// form the picker shows.
import { format, isValid, parse } from 'date-fns';

export const DAY_FORMAT = 'yyyy-MM-dd';

/** The day a "yyyy-MM-dd" text names, or null. */
export function parseDay(text: string): Date | null {
  if (!/^\d{4}-\d{2}-\d{2}$/.test(text)) return null;
  const date = parse(text, DAY_FORMAT, new Date(2000, 0, 1));
  return isValid(date) && format(date, DAY_FORMAT) === text ? date : null;
}

/** The long form a picker shows ("March 5th, 2024"). */
export function longDay(text: string): string | null {
  const date = parseDay(text);
  return date ? format(date, 'PPP') : null;
}
