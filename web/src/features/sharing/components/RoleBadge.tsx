import { Eye, PenLine } from 'lucide-react';
import { Badge } from '@/components/ui/badge';
import { cn } from '@/lib/utils';

/** The role of a share: "Viewer" (read only), any other role "Suggester". */
export function RoleBadge({ role, className }: { role: string; className?: string }) {
  const viewer = role === 'viewer';
  const Icon = viewer ? Eye : PenLine;
  return (
    <Badge muted={viewer} className={cn('gap-1', viewer ? 'bg-muted' : 'border-foreground bg-foreground text-background', className)}>
      <Icon className="h-3 w-3" aria-hidden />
      {viewer ? 'Viewer' : 'Suggester'}
    </Badge>
  );
}
