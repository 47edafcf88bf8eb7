// The dashboard's calendar events by day: an event belongs to the day whose
// year, month and day its date text names, and marks it with dots.
import type { DayMark } from '@/components/calendar/monthGrid';
import type { CalendarEvent } from './documents';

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

/** A day's mark for its events: up to three dots, red when any of them is an expiry, else blue; the count in its name. */
export function dayMark(events: readonly CalendarEvent[]): DayMark {
  return {
    dots: Math.min(events.length, 3),
    color: events.some((event) => event.type === 'expiry') ? 'red' : 'blue',
    note: `${events.length} event${events.length === 1 ? '' : 's'}`,
  };
}
