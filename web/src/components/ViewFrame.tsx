import type { ReactNode } from 'react';

/** The frame of a home-shell view: its heading and description above the view's body. */
export function ViewFrame({ title, description, children }: { title: string; description: string; children?: ReactNode }) {
  return (
    <section aria-label={title} className="flex flex-col gap-6 p-6">
      <header className="flex flex-col gap-1">
        <h1 className="text-2xl font-semibold">{title}</h1>
        <p className="text-sm text-muted-foreground">{description}</p>
      </header>
      {children}
    </section>
  );
}
