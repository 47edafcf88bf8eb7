import { Check, ChevronDown } from 'lucide-react';
import { useEffect, useId, useRef, useState, type KeyboardEvent } from 'react';
import { cn } from '@/lib/utils';
import type { PickOption } from '../model/dateText';
import { nextTypeAhead, stepIndex, TYPE_AHEAD_RESET_MS } from '../model/pickKeys';

export interface PickListProps {
  value: string | undefined;
  options: readonly PickOption[];
  placeholder: string;
  ariaLabel: string;
  disabled?: boolean;
  /** The option the list starts on while nothing is chosen (the current year in a long year list). */
  startAt?: string;
  onPick(value: string): void;
}

/**
 * A drop-down that is not a form control: a select-only combobox and its
 * listbox. The editor collects form controls only, so a control built from
 * pick lists carries its value in a hidden input of its own.
 *
 * It answers the keyboard as a native select does. Closed: Up and Down
 * choose the previous or next option, Home and End the first and last,
 * Page Up and Page Down move ten, typed characters choose the option whose
 * label begins with them (typing 1985 quickly lands on 1985); Enter, Space,
 * Alt+Down and F4 open the list. Open: the same keys move the highlighted
 * option (announced through aria-activedescendant while the focus stays on
 * the combobox), Enter, Space or Tab choose it, Escape closes without a
 * change.
 */
export function PickList({ value, options, placeholder, ariaLabel, disabled = false, startAt, onPick }: PickListProps) {
  const [open, setOpen] = useState(false);
  const [active, setActive] = useState(-1);
  const typed = useRef({ text: '', at: 0 });
  const listId = useId();
  const chosenIndex = options.findIndex((option) => option.value === value);
  // A value outside the options (a year before the first offered one) is shown as it is.
  const shown = chosenIndex >= 0 ? options[chosenIndex].label : value;
  const startIndex =
    chosenIndex >= 0
      ? chosenIndex
      : Math.max(
          0,
          options.findIndex((option) => option.value === startAt),
        );
  const optionId = (index: number) => `${listId}-option-${index}`;

  useEffect(() => {
    if (!open || active < 0) return;
    document.getElementById(`${listId}-option-${active}`)?.scrollIntoView?.({ block: 'nearest' });
  }, [open, active, listId]);

  const openList = () => {
    setActive(startIndex);
    setOpen(true);
  };
  const close = () => setOpen(false);
  const pick = (index: number) => {
    const option = options[index];
    if (option && option.value !== value) onPick(option.value);
  };

  /** The index a typed character leads to, from the current one; -1 when nothing matches. */
  const typeAhead = (character: string, from: number): number => {
    const now = Date.now();
    const text = now - typed.current.at > TYPE_AHEAD_RESET_MS ? character : typed.current.text + character;
    typed.current = { text, at: now };
    return nextTypeAhead(options, text, from);
  };

  const onKeyDown = (event: KeyboardEvent<HTMLButtonElement>) => {
    if (disabled || event.ctrlKey || event.metaKey) return;
    const current = open ? active : chosenIndex;
    const move = (index: number) => {
      event.preventDefault();
      if (index < 0) return;
      if (open) setActive(index);
      else pick(index);
    };
    const printable = event.key.length === 1 && !event.altKey;
    const typing = printable && typed.current.text !== '' && Date.now() - typed.current.at <= TYPE_AHEAD_RESET_MS;
    if (printable && (event.key !== ' ' || typing)) {
      move(typeAhead(event.key.toLowerCase(), current));
      return;
    }
    switch (event.key) {
      case 'ArrowDown':
        if (event.altKey && !open) {
          event.preventDefault();
          openList();
        } else move(current < 0 ? startIndex : stepIndex(current, 1, options.length));
        return;
      case 'ArrowUp':
        if (event.altKey && open) {
          event.preventDefault();
          pick(active);
          close();
        } else move(current < 0 ? startIndex : stepIndex(current, -1, options.length));
        return;
      case 'PageDown':
        move(stepIndex(Math.max(current, 0), 10, options.length));
        return;
      case 'PageUp':
        move(stepIndex(Math.max(current, 0), -10, options.length));
        return;
      case 'Home':
        move(0);
        return;
      case 'End':
        move(options.length - 1);
        return;
      case 'Enter':
      case ' ':
        event.preventDefault();
        if (open) {
          pick(active);
          close();
        } else openList();
        return;
      case 'F4':
        event.preventDefault();
        if (open) close();
        else openList();
        return;
      case 'Escape':
        if (open) {
          event.preventDefault();
          event.stopPropagation();
          close();
        }
        return;
      case 'Tab':
        if (open) {
          pick(active);
          close();
        }
        return;
      default:
    }
  };

  return (
    <div className="relative">
      <button
        type="button"
        role="combobox"
        aria-label={ariaLabel}
        aria-haspopup="listbox"
        aria-expanded={open}
        aria-controls={open ? listId : undefined}
        aria-activedescendant={open && active >= 0 ? optionId(active) : undefined}
        disabled={disabled}
        onClick={() => (open ? close() : openList())}
        onKeyDown={onKeyDown}
        onBlur={close}
        className={cn(
          'flex h-10 w-full items-center justify-between gap-1 rounded-md border bg-card px-3 text-left text-sm',
          'focus-visible:outline-none focus-visible:ring-2 focus-visible:ring-ring disabled:cursor-not-allowed disabled:opacity-50',
          !shown && 'text-muted-foreground',
        )}
      >
        <span className="truncate">{shown ?? placeholder}</span>
        <ChevronDown className="h-4 w-4 shrink-0 opacity-60" />
      </button>
      {open && (
        <div
          id={listId}
          role="listbox"
          aria-label={ariaLabel}
          // The focus stays on the combobox: a click on the list must not take it.
          onMouseDown={(event) => event.preventDefault()}
          className="absolute left-0 top-full z-50 mt-1 max-h-64 w-full min-w-32 overflow-y-auto rounded-xl border bg-card p-1 shadow-lg"
        >
          {options.map((option, index) => {
            const selected = option.value === value;
            return (
              <div
                key={option.value}
                id={optionId(index)}
                role="option"
                aria-selected={selected}
                onClick={() => {
                  pick(index);
                  close();
                }}
                onMouseMove={() => active !== index && setActive(index)}
                className={cn(
                  'flex w-full cursor-default items-center justify-between rounded-md px-2 py-1.5 text-left text-sm',
                  index === active && 'bg-accent',
                )}
              >
                {option.label}
                {selected && <Check className="h-4 w-4" />}
              </div>
            );
          })}
        </div>
      )}
    </div>
  );
}
