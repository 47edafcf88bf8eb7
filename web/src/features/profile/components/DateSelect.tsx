import { useCallback, useEffect, useRef, useState } from 'react';
import { cn } from '@/lib/utils';
import { choosePart, dayOptions, formatDateParts, MONTH_OPTIONS, readDateText, yearOptions, type DateParts } from '../model/dateText';
import { PickList } from './PickList';

export interface DateSelectProps {
  /** The profile key; the hidden input that carries the value bears it. */
  name: string;
  value?: string;
  defaultValue?: string;
  onChange?(text: string): void;
  disabled?: boolean;
  required?: boolean;
  className?: string;
  dayPlaceholder?: string;
  monthPlaceholder?: string;
  yearPlaceholder?: string;
  minYear?: number;
  maxYear?: number;
  /** Names the group for assistive technology (the field's label). */
  'aria-labelledby'?: string;
}

function sameParts(a: DateParts, b: DateParts): boolean {
  return a.day === b.day && a.month === b.month && a.year === b.year;
}

/**
 * The date control of the profile forms: day, month and year drop-downs
 * whose joined text (DD/MM/YYYY) lives in one hidden input. A choice fires
 * input and change on that input, as typing would; a value written into the
 * input from outside (the editor loading the profile) is adopted. The day
 * list follows the chosen month and year, and a day that they no longer
 * have moves to the month's last day, so no impossible date is stored.
 */
export function DateSelect({
  name,
  value,
  defaultValue,
  onChange,
  disabled = false,
  required = false,
  className,
  dayPlaceholder = 'Day',
  monthPlaceholder = 'Month',
  yearPlaceholder = 'Year',
  minYear = 1900,
  maxYear = new Date().getFullYear(),
  'aria-labelledby': labelledBy,
}: DateSelectProps) {
  const [initialText] = useState(() => value ?? defaultValue ?? '');
  const [parts, setParts] = useState<DateParts>(() => readDateText(initialText));
  const inputRef = useRef<HTMLInputElement | null>(null);
  // The hidden input gets its first value here and is never given a value
  // prop: for a hidden input the value is the value attribute, which React
  // would put back on every render.
  const attachInput = useCallback(
    (input: HTMLInputElement | null) => {
      if (input && inputRef.current !== input) input.value = initialText;
      inputRef.current = input;
    },
    [initialText],
  );
  // The input's listeners (also for the events the editor fires as it
  // places a loaded value) read the parts and onChange of the last render.
  /* eslint-disable react-hooks/refs -- see above */
  const partsRef = useRef(parts);
  partsRef.current = parts;
  const onChangeRef = useRef(onChange);
  onChangeRef.current = onChange;
  /* eslint-enable react-hooks/refs */
  const ownEvent = useRef(false);

  // The value argument leads when it changes.
  useEffect(() => {
    // eslint-disable-next-line react-hooks/set-state-in-effect -- the hidden input follows the new parts in the effect below
    if (value !== undefined) setParts(readDateText(value));
  }, [value]);

  // The hidden input follows the parts, unless it already holds a text that
  // reads as them (a stored "5/3/1980" stays as stored until a part changes).
  useEffect(() => {
    const input = inputRef.current;
    if (!input) return;
    if (!sameParts(readDateText(input.value), parts)) input.value = formatDateParts(parts);
  }, [parts]);

  // A value written into the hidden input from outside.
  useEffect(() => {
    const input = inputRef.current;
    if (!input) return;
    const adopt = () => {
      if (ownEvent.current) return;
      const text = input.value;
      if (text === formatDateParts(partsRef.current) || sameParts(readDateText(text), partsRef.current)) return;
      const next = readDateText(text);
      partsRef.current = next;
      setParts(next);
      onChangeRef.current?.(text);
    };
    input.addEventListener('input', adopt);
    input.addEventListener('change', adopt);
    return () => {
      input.removeEventListener('input', adopt);
      input.removeEventListener('change', adopt);
    };
  }, []);

  const choose = (which: keyof DateParts, chosen: string) => {
    const next = choosePart(partsRef.current, which, chosen);
    const text = formatDateParts(next);
    partsRef.current = next;
    setParts(next);
    const input = inputRef.current;
    if (input) {
      input.value = text;
      ownEvent.current = true;
      try {
        input.dispatchEvent(new Event('input', { bubbles: true }));
        input.dispatchEvent(new Event('change', { bubbles: true }));
      } finally {
        ownEvent.current = false;
      }
    }
    onChangeRef.current?.(text);
  };

  return (
    <div role="group" aria-labelledby={labelledBy} className={cn('grid grid-cols-3 gap-2', className)}>
      <PickList
        value={parts.day}
        options={dayOptions(parts.month, parts.year)}
        placeholder={dayPlaceholder}
        ariaLabel="Select day"
        disabled={disabled}
        onPick={(day) => choose('day', day)}
      />
      <PickList
        value={parts.month}
        options={MONTH_OPTIONS}
        placeholder={monthPlaceholder}
        ariaLabel="Select month"
        disabled={disabled}
        onPick={(month) => choose('month', month)}
      />
      <PickList
        value={parts.year}
        options={yearOptions(minYear, maxYear)}
        startAt={String(new Date().getFullYear())}
        placeholder={yearPlaceholder}
        ariaLabel="Select year"
        disabled={disabled}
        onPick={(year) => choose('year', year)}
      />
      <input ref={attachInput} type="hidden" name={name} readOnly required={required} />
    </div>
  );
}
