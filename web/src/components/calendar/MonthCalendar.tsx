// The month calendar of the dashboard and of the documents' date picker: a
// heading with the month's name between buttons for the months before and
// after, the weekdays from Sunday, and the month's days in weeks. The
// dashboard marks the days with events by dots and lets only those be
// chosen; the date picker lets any day be chosen and moves through the days
// with the keyboard (the arrow keys by a day or a week, Page Up and Page
// Down by a month, Home and End to the week's ends; Enter or Space chooses).
import { addMonths, isSameMonth } from 'date-fns';
import { ChevronLeft, ChevronRight } from 'lucide-react';
import { memo, useEffect, useRef, useState, type KeyboardEvent } from 'react';
import { Button } from '@/components/ui/button';
import { cn } from '@/lib/utils';
import { WEEKDAY_HEADINGS, dayKey, dayName, monthTitle, monthWeeks, movedDay, type DayMark } from './monthGrid';

export type { DayMark };

export interface MonthCalendarProps {
  /** The day it opens at: its month is shown, and with `keyboard` it is the day in the tab order. Today when not given. */
  initialDay?: Date;
  /** Called with the "yyyy-MM-dd" of a day chosen; without it no day can be chosen. */
  onChoose?(day: string): void;
  /** Which days can be chosen: any day, or only the days that have a mark. */
  choosable?: 'any' | 'marked';
  /** The chosen day, "yyyy-MM-dd", shown pressed. */
  selected?: string | null;
  /** The marks of the days that have one, by "yyyy-MM-dd". */
  marks?: ReadonlyMap<string, DayMark>;
  /** The days of the months before and after fill the first and last week, dimmed; else those cells stay blank. */
  outsideDays?: boolean;
  /** Today's date stands out. */
  showToday?: boolean;
  /** The days form a grid the keys move through, with one day in the tab order. */
  keyboard?: boolean;
  size?: 'small' | 'large';
}

/** A month calendar. It renders again only when its own arguments change. */
export const MonthCalendar = memo(function MonthCalendar({
  initialDay,
  onChoose,
  choosable = 'any',
  selected = null,
  marks,
  outsideDays = false,
  showToday = false,
  keyboard = false,
  size = 'small',
}: MonthCalendarProps) {
  // The day the calendar stands at: its month is shown; with the keyboard it has the focus.
  const [current, setCurrent] = useState(() => initialDay ?? new Date());
  const grid = useRef<HTMLTableElement | null>(null);
  const moved = useRef(false);

  // The focused day follows the keys (not at first: whoever opens the calendar puts the focus).
  useEffect(() => {
    if (!moved.current) return;
    moved.current = false;
    grid.current?.querySelector<HTMLButtonElement>(`[data-day="${dayKey(current)}"] button`)?.focus();
  }, [current]);

  const onKeyDown = (event: KeyboardEvent<HTMLTableElement>) => {
    const next = movedDay(current, event.key);
    if (!next) return;
    event.preventDefault();
    moved.current = true;
    setCurrent(next);
  };

  const title = monthTitle(current);
  const currentKey = dayKey(current);
  const todayKey = dayKey(new Date());
  const large = size === 'large';

  return (
    <div className="flex flex-col gap-2">
      <div className="flex items-center justify-between gap-2">
        <Button variant="ghost" size="icon" aria-label="Previous month" onClick={() => setCurrent((day) => addMonths(day, -1))}>
          <ChevronLeft className="h-4 w-4" />
        </Button>
        <span className={cn('font-medium', large ? 'text-lg' : 'text-sm')} aria-live="polite">
          {title}
        </span>
        <Button variant="ghost" size="icon" aria-label="Next month" onClick={() => setCurrent((day) => addMonths(day, 1))}>
          <ChevronRight className="h-4 w-4" />
        </Button>
      </div>
      <table
        ref={grid}
        role={keyboard ? 'grid' : undefined}
        aria-label={title}
        onKeyDown={keyboard ? onKeyDown : undefined}
        className="w-full table-fixed border-collapse"
      >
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
          {monthWeeks(current, outsideDays).map((week, row) => (
            <tr key={row}>
              {week.map((day, column) => {
                if (!day) return <td key={column} />;
                const key = dayKey(day);
                const mark = marks?.get(key);
                const today = showToday && key === todayKey;
                const chosen = selected === key;
                const face = (
                  <>
                    <span>{day.getDate()}</span>
                    {marks && (
                      <span className="flex h-1.5 gap-0.5" aria-hidden>
                        {Array.from({ length: Math.min(mark?.dots ?? 0, 3) }, (_, i) => (
                          <span key={i} className={cn('h-1.5 w-1.5 rounded-full', mark?.color === 'red' ? 'bg-red-500' : 'bg-blue-500')} />
                        ))}
                      </span>
                    )}
                  </>
                );
                const faceClass = cn(
                  'mx-auto flex w-full flex-col items-center justify-center gap-0.5 rounded-md',
                  large ? 'h-14 text-base' : 'h-9 text-sm',
                  !isSameMonth(day, current) && 'text-muted-foreground',
                  today && 'bg-primary/15 font-semibold text-primary',
                  chosen && 'bg-primary text-primary-foreground',
                );
                const label = mark ? `${dayName(day)}, ${mark.note}` : dayName(day);
                const canChoose = onChoose !== undefined && (choosable === 'any' || mark !== undefined);
                return (
                  <td key={key} className="p-0.5" data-day={key} aria-current={today ? 'date' : undefined}>
                    {canChoose ? (
                      <button
                        type="button"
                        aria-label={label}
                        aria-pressed={chosen}
                        tabIndex={keyboard ? (key === currentKey ? 0 : -1) : undefined}
                        onClick={() => onChoose?.(key)}
                        className={cn(faceClass, !chosen && 'hover:bg-accent', 'focus-visible:outline-none focus-visible:ring-2 focus-visible:ring-ring')}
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
