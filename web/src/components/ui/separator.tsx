import * as SeparatorPrimitive from '@radix-ui/react-separator';
import type { ComponentProps } from 'react';
import { cn } from '@/lib/utils';

export function Separator({ className, orientation = 'horizontal', ...props }: ComponentProps<typeof SeparatorPrimitive.Root>) {
  return (
    <SeparatorPrimitive.Root
      orientation={orientation}
      className={cn('shrink-0 bg-border', orientation === 'horizontal' ? 'h-px w-full' : 'h-full w-px', className)}
      {...props}
    />
  );
}

/** A horizontal rule with a word in its middle ("Or", "Or continue with"). */
export function TextSeparator({ children }: { children: string }) {
  return (
    <div className="relative my-4 flex items-center">
      <Separator className="flex-1" />
      <span className="px-3 text-xs uppercase text-muted-foreground">{children}</span>
      <Separator className="flex-1" />
    </div>
  );
}
