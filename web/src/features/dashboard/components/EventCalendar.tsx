import { memo, useMemo } from 'react';
import { MonthCalendar, type DayMark } from '@/components/calendar/MonthCalendar';
import { dayMark, eventsByDay } from '../model/calendar';
import type { CalendarEvent } from '../model/documents';

export interface EventCalendarProps {
  events: readonly CalendarEvent[];
  /** Called with the "yyyy-MM-dd" of a day with events that is chosen; without it a click on a day does nothing. */
  onDayChosen?(day: string): void;
  /** The chosen day, "yyyy-MM-dd". */
  selected?: string | null;
  size?: 'small' | 'large';
}

/**
 * The month calendar of the documents' dates, from today's month: dots mark
 * the days with events, red where something expires, and only those days
 * can be chosen. It renders again only when its own arguments change, not
 * with every part of the dashboard that arrives.
 */
export const EventCalendar = memo(function EventCalendar({ events, onDayChosen, selected = null, size = 'small' }: EventCalendarProps) {
  const marks = useMemo(
    () => new Map<string, DayMark>([...eventsByDay(events)].map(([day, dayEvents]) => [day, dayMark(dayEvents)])),
    [events],
  );
  return <MonthCalendar marks={marks} choosable="marked" onChoose={onDayChosen} selected={selected} showToday size={size} />;
});
