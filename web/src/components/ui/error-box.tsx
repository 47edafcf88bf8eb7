import type { ReactNode } from 'react';
import { cn } from '@/lib/utils';

/** A dialog's or a card's error, read out when it appears. */
export function ErrorBox({ children, className }: { children: ReactNode; className?: string }) {
  return (
    <p
      role="alert"
      className={cn(
        'rounded-md border border-red-200 bg-red-50 p-2 text-sm text-red-700 dark:border-red-900 dark:bg-red-950 dark:text-red-300',
        className,
      )}
    >
      {children}
    </p>
  );
}
