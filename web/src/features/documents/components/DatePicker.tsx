// A date picker: a button showing the chosen day in long form ("Pick a
// date" without one) that opens the month calendar, where any day can be
// chosen, with the pointer or the keyboard.
import { CalendarDays } from 'lucide-react';
import { useRef, useState } from 'react';
import { MonthCalendar } from '@/components/calendar/MonthCalendar';
import { Button } from '@/components/ui/button';
import { Popover, PopoverContent, PopoverTrigger } from '@/components/ui/popover';
import { cn } from '@/lib/utils';
import { longDay, parseDay } from '../model/calendar';

export interface DatePickerProps {
  /** "yyyy-MM-dd", or "" for none. */
  value: string;
  onChange(value: string): void;
  /** Names the picker for assistive technology. */
  label: string;
  disabled?: boolean;
  className?: string;
}

export function DatePicker({ value, onChange, label, disabled, className }: DatePickerProps) {
  const [open, setOpen] = useState(false);
  const calendar = useRef<HTMLDivElement | null>(null);
  const chosen = parseDay(value);

  const choose = (day: string) => {
    onChange(day);
    setOpen(false);
  };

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
        className="w-[19rem] p-3"
        align="start"
        onOpenAutoFocus={(event) => {
          event.preventDefault();
          calendar.current?.querySelector<HTMLButtonElement>('button[tabindex="0"]')?.focus();
        }}
      >
        {/* Each opening starts at the chosen day, else today. */}
        <div ref={calendar}>
          <MonthCalendar key={value} initialDay={chosen ?? undefined} selected={chosen ? value : null} onChoose={choose} outsideDays keyboard />
        </div>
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
