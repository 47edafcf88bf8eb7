// The month grid of the dashboard's calendar: weeks start on Sunday, blank
// cells stand before the 1st, and an event belongs to the day whose year,
// month and day its date text names.
import { getDaysInMonth, getDay, startOfMonth } from 'date-fns';
import type { CalendarEvent } from './documents';

export const WEEKDAY_HEADINGS = ['Su', 'Mo', 'Tu', 'We', 'Th', 'Fr', 'Sa'] as const;

/** The cells of a month in reading order: null for each blank before the 1st, then every day. */
export function monthCells(month: Date): (Date | null)[] {
  const first = startOfMonth(month);
  const blanks: null[] = Array.from({ length: getDay(first) }, () => null);
  const days = Array.from({ length: getDaysInMonth(first) }, (_, i) => new Date(first.getFullYear(), first.getMonth(), i + 1));
  return [...blanks, ...days];
}

const pad = (value: number, width: number) => String(value).padStart(width, '0');

/** "yyyy-MM-dd" of a day. */
export function dayKey(day: Date): string {
  return `${pad(day.getFullYear(), 4)}-${pad(day.getMonth() + 1, 2)}-${pad(day.getDate(), 2)}`;
}

const WEEKDAYS = ['Sunday', 'Monday', 'Tuesday', 'Wednesday', 'Thursday', 'Friday', 'Saturday'];
const MONTHS = ['January', 'February', 'March', 'April', 'May', 'June', 'July', 'August', 'September', 'October', 'November', 'December'];

/**
 * A day written out, "Friday, April 17, 2026" (what date-fns' format gives
 * for "EEEE, MMMM d, yyyy"): built directly, as a month's grid writes one
 * for every day each time it is drawn.
 */
export function dayName(day: Date): string {
  return `${WEEKDAYS[day.getDay()]}, ${MONTHS[day.getMonth()]} ${day.getDate()}, ${pad(day.getFullYear(), 4)}`;
}

/** The events by the day they belong to. */
export function eventsByDay(events: readonly CalendarEvent[]): Map<string, CalendarEvent[]> {
  const byDay = new Map<string, CalendarEvent[]>();
  for (const event of events) {
    const list = byDay.get(event.date);
    if (list) list.push(event);
    else byDay.set(event.date, [event]);
  }
  return byDay;
}

/** Up to three dots for a day's events: red when any of them is an expiry, else blue. */
export function dayDots(events: readonly CalendarEvent[]): { count: number; color: 'red' | 'blue' } {
  return { count: Math.min(events.length, 3), color: events.some((event) => event.type === 'expiry') ? 'red' : 'blue' };
}
