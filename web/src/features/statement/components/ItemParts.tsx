// Small pieces the statement's screens share: amounts in colour, the trash
// button of manual items and the bar of a percentage.
import { Trash2 } from 'lucide-react';
import { Button } from '@/components/ui/button';
import type { StatementItem } from '@/features/profile-data';
import { cn } from '@/lib/utils';
import { barWidth, formatStatementAmount } from '../model/statement';

export function Amount({ value, className }: { value: number; className?: string }) {
  return <span className={cn('tabular-nums', className)}>{formatStatementAmount(value)}</span>;
}

export function netWorthClass(value: number): string {
  return value >= 0 ? 'text-green-600' : 'text-red-600';
}

export function RemoveButton({ item, onRemove }: { item: StatementItem; onRemove(item: StatementItem): void }) {
  return (
    <Button
      variant="ghost"
      size="icon"
      aria-label={`Remove ${item.name}`}
      title="Remove"
      onClick={(event) => {
        event.stopPropagation();
        onRemove(item);
      }}
    >
      <Trash2 className="h-4 w-4" aria-hidden />
    </Button>
  );
}

/** A thin bar filled to `percent` (clamped to 0..100). */
export function Bar({ percent, label, className }: { percent: number; label: string; className?: string }) {
  const width = barWidth(percent);
  return (
    <div
      role="meter"
      aria-label={label}
      aria-valuemin={0}
      aria-valuemax={100}
      aria-valuenow={Math.round(width * 10) / 10}
      className="h-2 w-full overflow-hidden rounded-full bg-muted"
    >
      <div className={cn('h-full rounded-full bg-primary', className)} style={{ width: `${width}%` }} />
    </div>
  );
}
