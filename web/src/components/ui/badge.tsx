import type { HTMLAttributes } from 'react';
import { cn } from '@/lib/utils';

/** A small label; `muted` (the default) gives it the muted text colour, otherwise `className` gives its colours. */
export function Badge({ className, muted = true, ...props }: HTMLAttributes<HTMLSpanElement> & { muted?: boolean }) {
  return (
    <span
      className={cn('inline-flex items-center rounded-full border px-2 py-0.5 text-xs font-medium', muted && 'text-muted-foreground', className)}
      {...props}
    />
  );
}
