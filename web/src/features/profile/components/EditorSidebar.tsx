import { cn } from '@/lib/utils';
import { SIDEBAR_GROUPS, type EditorView } from '../model/sections';

export interface EditorSidebarProps {
  view: EditorView;
  onSelect(view: EditorView): void;
  showBusinessSubViews: boolean;
}

/** The editor's own sidebar: the thirteen views in four groups. */
export function EditorSidebar({ view, onSelect, showBusinessSubViews }: EditorSidebarProps) {
  return (
    <nav aria-label="Profile sections" data-tour="sidebar" className="flex w-56 shrink-0 flex-col gap-4 overflow-y-auto border-r bg-card p-3">
      {SIDEBAR_GROUPS.map((group) => (
        <div key={group.heading} className="flex flex-col gap-1">
          <h2 className="px-2 text-xs font-semibold tracking-wide text-muted-foreground">{group.heading}</h2>
          {group.entries
            .filter((entry) => !entry.businessSubView || showBusinessSubViews)
            .map((entry) => (
              <button
                key={entry.view}
                type="button"
                aria-current={entry.view === view ? 'page' : undefined}
                onClick={() => onSelect(entry.view)}
                className={cn(
                  'rounded-md px-2 py-1.5 text-left text-sm transition-colors',
                  entry.businessSubView && 'ml-4',
                  entry.view === view ? 'bg-primary text-primary-foreground' : 'hover:bg-accent',
                )}
              >
                {entry.label}
              </button>
            ))}
        </div>
      ))}
    </nav>
  );
}
