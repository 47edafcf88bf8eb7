import { cn } from '@/lib/utils';

/** The product's logo mark, drawn in the current text colour. */
export function QuilloryMark({ className }: { className?: string }) {
  return (
    <svg viewBox="0 0 64 64" aria-hidden className={cn('h-6 w-6', className)} fill="none" stroke="currentColor">
      <circle cx="30" cy="29" r="15" strokeWidth="6" />
      <path d="M38 38 L50 50" strokeWidth="6" strokeLinecap="round" />
    </svg>
  );
}
