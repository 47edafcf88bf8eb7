import { addMonths, format, startOfMonth } from 'date-fns';
import { ChevronLeft, ChevronRight } from 'lucide-react';
import { memo, useMemo, useState } from 'react';
import { Button } from '@/components/ui/button';
import { cn } from '@/lib/utils';
import { WEEKDAY_HEADINGS, dayDots, dayKey, dayName, eventsByDay, monthCells } from '../model/calendar';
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
 * A month calendar of the documents' dates: dots mark the days with events,
 * red where something expires. It renders again only when its own
 * arguments change, not with every part of the dashboard that arrives.
 */
export const EventCalendar = memo(function EventCalendar({ events, onDayChosen, selected = null, size = 'small' }: EventCalendarProps) {
  const [month, setMonth] = useState(() => startOfMonth(new Date()));
  const byDay = useMemo(() => eventsByDay(events), [events]);
  const cells = monthCells(month);
  while (cells.length % 7 !== 0) cells.push(null);
  const weeks = Array.from({ length: cells.length / 7 }, (_, i) => cells.slice(i * 7, i * 7 + 7));
  const title = format(month, 'MMMM yyyy');
  const todayKey = dayKey(new Date());
  const large = size === 'large';

  return (
    <div className="flex flex-col gap-2" data-testid="event-calendar">
      <div className="flex items-center justify-between gap-2">
        <Button variant="ghost" size="icon" aria-label="Previous month" onClick={() => setMonth((m) => addMonths(m, -1))}>
          <ChevronLeft className="h-4 w-4" />
        </Button>
        <span className={cn('font-medium', large ? 'text-lg' : 'text-sm')} aria-live="polite">
          {title}
        </span>
        <Button variant="ghost" size="icon" aria-label="Next month" onClick={() => setMonth((m) => addMonths(m, 1))}>
          <ChevronRight className="h-4 w-4" />
        </Button>
      </div>
      <table className="w-full table-fixed border-collapse" aria-label={title}>
        <thead>
          <tr>
            {WEEKDAY_HEADINGS.map((day) => (
              <th key={day} scope="col" className="pb-1 text-center text-xs font-normal text-muted-foreground">
                {day}
              </th>
            ))}
          </tr>
        </thead>
        <tbody>
          {weeks.map((week, row) => (
            <tr key={row}>
              {week.map((day, column) => {
                if (!day) return <td key={column} />;
                const key = dayKey(day);
                const dayEvents = byDay.get(key) ?? [];
                const dots = dayDots(dayEvents);
                const today = key === todayKey;
                const chosen = selected === key;
                const face = (
                  <>
                    <span>{day.getDate()}</span>
                    <span className="flex h-1.5 gap-0.5" aria-hidden>
                      {Array.from({ length: dots.count }, (_, i) => (
                        <span key={i} className={cn('h-1.5 w-1.5 rounded-full', dots.color === 'red' ? 'bg-red-500' : 'bg-blue-500')} />
                      ))}
                    </span>
                  </>
                );
                const faceClass = cn(
                  'mx-auto flex w-full flex-col items-center justify-center gap-0.5 rounded-md',
                  large ? 'h-14 text-base' : 'h-9 text-sm',
                  today && 'bg-primary/15 font-semibold text-primary',
                  chosen && 'bg-primary text-primary-foreground',
                );
                const label = `${dayName(day)}${dayEvents.length > 0 ? `, ${dayEvents.length} event${dayEvents.length === 1 ? '' : 's'}` : ''}`;
                return (
                  <td key={key} className="p-0.5" data-day={key} aria-current={today ? 'date' : undefined}>
                    {onDayChosen && dayEvents.length > 0 ? (
                      <button
                        type="button"
                        aria-label={label}
                        aria-pressed={chosen}
                        onClick={() => onDayChosen(key)}
                        className={cn(faceClass, 'hover:bg-accent focus-visible:outline-none focus-visible:ring-2 focus-visible:ring-ring')}
                      >
                        {face}
                      </button>
                    ) : (
                      <div className={faceClass}>
                        <span className="sr-only">{label}</span>
                        <span aria-hidden className="contents">
                          {face}
                        </span>
                      </div>
                    )}
                  </td>
                );
              })}
            </tr>
          ))}
        </tbody>
      </table>
    </div>
  );
});
