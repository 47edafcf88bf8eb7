import { Check, ChevronDown } from 'lucide-react';
import { useRef, useState } from 'react';
import { Popover, PopoverContent, PopoverTrigger } from '@/components/ui/popover';
import { cn } from '@/lib/utils';
import type { PickOption } from './dateText';

export interface PickListProps {
  value: string | undefined;
  options: readonly PickOption[];
  placeholder: string;
  ariaLabel: string;
  disabled?: boolean;
  onPick(value: string): void;
}

/**
 * A drop-down that is not a form control: a button and a list of options in
 * a popover. The editor collects form controls only, so a control built from
 * pick lists carries its value in a hidden input of its own.
 */
export function PickList({ value, options, placeholder, ariaLabel, disabled = false, onPick }: PickListProps) {
  const [open, setOpen] = useState(false);
  const listRef = useRef<HTMLDivElement | null>(null);
  const chosen = options.find((option) => option.value === value);
  // A value outside the options (a year before the first offered one) is shown as it is.
  const shown = chosen ? chosen.label : value;

  return (
    <Popover open={open} onOpenChange={setOpen}>
      <PopoverTrigger asChild disabled={disabled}>
        <button
          type="button"
          role="combobox"
          aria-label={ariaLabel}
          aria-expanded={open}
          className={cn(
            'flex h-10 w-full items-center justify-between gap-1 rounded-md border bg-card px-3 text-left text-sm',
            'focus-visible:outline-none focus-visible:ring-2 focus-visible:ring-ring disabled:cursor-not-allowed disabled:opacity-50',
            !shown && 'text-muted-foreground',
          )}
        >
          <span className="truncate">{shown ?? placeholder}</span>
          <ChevronDown className="h-4 w-4 shrink-0 opacity-60" />
        </button>
      </PopoverTrigger>
      <PopoverContent
        align="start"
        className="max-h-64 w-[var(--radix-popover-trigger-width)] min-w-32 overflow-y-auto p-1"
        onOpenAutoFocus={(event) => {
          // Start on the chosen option (scrolled into view), not on the first one.
          event.preventDefault();
          const list = listRef.current;
          const target = list?.querySelector<HTMLElement>('[aria-selected="true"]') ?? list?.querySelector<HTMLElement>('[role="option"]');
          target?.focus();
        }}
      >
        <div ref={listRef} role="listbox" aria-label={ariaLabel}>
          {options.map((option) => {
            const selected = option.value === value;
            return (
              <button
                key={option.value}
                type="button"
                role="option"
                aria-selected={selected}
                onClick={() => {
                  setOpen(false);
                  onPick(option.value);
                }}
                className="flex w-full items-center justify-between rounded-md px-2 py-1.5 text-left text-sm hover:bg-accent"
              >
                {option.label}
                {selected && <Check className="h-4 w-4" />}
              </button>
            );
          })}
        </div>
      </PopoverContent>
    </Popover>
  );
}
