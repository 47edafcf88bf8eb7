// A date picker: a button showing the chosen day in long form ("Pick a
// date" without one) that opens a month calendar. The calendar is a grid of
// day buttons: the arrow keys move by a day or a week, Page Up and Page Down
// by a month, Home and End to the week's ends; Enter or Space chooses.
import { addMonths, format, isSameDay, isSameMonth } from 'date-fns';
import { CalendarDays, ChevronLeft, ChevronRight } from 'lucide-react';
import { useEffect, useRef, useState, type KeyboardEvent } from 'react';
import { Button } from '@/components/ui/button';
import { Popover, PopoverContent, PopoverTrigger } from '@/components/ui/popover';
import { cn } from '@/lib/utils';
import { useOnOpen } from '@/lib/useOnOpen';
import { dayText, longDay, monthWeeks, movedDay, parseDay } from '../model/calendar';

export interface DatePickerProps {
  /** "yyyy-MM-dd", or "" for none. */
  value: string;
  onChange(value: string): void;
  /** Names the picker for assistive technology. */
  label: string;
  disabled?: boolean;
  className?: string;
}

const WEEKDAYS = ['Su', 'Mo', 'Tu', 'We', 'Th', 'Fr', 'Sa'];

export function DatePicker({ value, onChange, label, disabled, className }: DatePickerProps) {
  const [open, setOpen] = useState(false);
  const chosen = parseDay(value);
  const [focused, setFocused] = useState<Date>(() => chosen ?? new Date());
  const grid = useRef<HTMLTableElement | null>(null);
  const moved = useRef(false);

  useOnOpen(open, () => setFocused(parseDay(value) ?? new Date()), value);

  // The focused day follows the keyboard (not on opening: the popover puts
  // the focus on it itself).
  useEffect(() => {
    if (!open || !moved.current) return;
    moved.current = false;
    grid.current?.querySelector<HTMLButtonElement>(`button[data-day="${dayText(focused)}"]`)?.focus();
  }, [focused, open]);

  const onKeyDown = (event: KeyboardEvent<HTMLTableElement>) => {
    const next = movedDay(focused, event.key);
    if (!next) return;
    event.preventDefault();
    moved.current = true;
    setFocused(next);
  };

  const choose = (day: Date) => {
    onChange(dayText(day));
    setOpen(false);
  };

  const shift = (months: number) => setFocused((day) => addMonths(day, months));
  const shown = longDay(value);

  return (
    <Popover open={open} onOpenChange={setOpen}>
      <PopoverTrigger asChild>
        <Button
          variant="outline"
          disabled={disabled}
          aria-label={shown ? `${label}: ${shown}` : `${label}: Pick a date`}
          className={cn('justify-start font-normal', !shown && 'text-muted-foreground', className)}
        >
          <CalendarDays className="h-4 w-4" aria-hidden />
          {shown ?? 'Pick a date'}
        </Button>
      </PopoverTrigger>
      <PopoverContent
        aria-label={label}
        className="w-auto p-3"
        align="start"
        onOpenAutoFocus={(event) => {
          event.preventDefault();
          grid.current?.querySelector<HTMLButtonElement>('button[tabindex="0"]')?.focus();
        }}
      >
        <div className="mb-2 flex items-center justify-between gap-2">
          <Button variant="ghost" size="icon" aria-label="Previous month" onClick={() => shift(-1)}>
            <ChevronLeft className="h-4 w-4" />
          </Button>
          <span className="text-sm font-medium" aria-live="polite">
            {format(focused, 'MMMM yyyy')}
          </span>
          <Button variant="ghost" size="icon" aria-label="Next month" onClick={() => shift(1)}>
            <ChevronRight className="h-4 w-4" />
          </Button>
        </div>
        <table ref={grid} role="grid" aria-label={format(focused, 'MMMM yyyy')} onKeyDown={onKeyDown} className="border-collapse">
          <thead>
            <tr>
              {WEEKDAYS.map((day) => (
                <th key={day} scope="col" className="h-8 w-9 text-xs font-normal text-muted-foreground">
                  {day}
                </th>
              ))}
            </tr>
          </thead>
          <tbody>
            {monthWeeks(focused).map((week) => (
              <tr key={dayText(week[0])}>
                {week.map((day) => {
                  const selected = chosen !== null && isSameDay(day, chosen);
                  return (
                    <td key={dayText(day)} className="p-0">
                      <button
                        type="button"
                        data-day={dayText(day)}
                        tabIndex={isSameDay(day, focused) ? 0 : -1}
                        aria-label={format(day, 'EEEE, MMMM d, yyyy')}
                        aria-pressed={selected}
                        onClick={() => choose(day)}
                        className={cn(
                          'h-9 w-9 rounded-md text-sm focus-visible:outline-none focus-visible:ring-2 focus-visible:ring-ring',
                          !isSameMonth(day, focused) && 'text-muted-foreground',
                          selected ? 'bg-primary text-primary-foreground' : 'hover:bg-accent',
                        )}
                      >
                        {format(day, 'd')}
                      </button>
                    </td>
                  );
                })}
              </tr>
            ))}
          </tbody>
        </table>
        {value !== '' && (
          <div className="mt-2 flex justify-end">
            <Button
              variant="ghost"
              size="sm"
              onClick={() => {
                onChange('');
                setOpen(false);
              }}
            >
              Clear
            </Button>
          </div>
        )}
      </PopoverContent>
    </Popover>
  );
}
