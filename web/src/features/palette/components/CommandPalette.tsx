import * as DialogPrimitive from '@radix-ui/react-dialog';
import { Command, defaultFilter } from 'cmdk';
import { Search } from 'lucide-react';
import { useMemo, useState } from 'react';
import { Badge } from '@/components/ui/badge';
import { useReturnFocus } from '@/components/ui/returnFocus';
import { Switch } from '@/components/ui/switch';
import type { ViewId } from '@/lib/homeNavigation';
import { useOnOpen } from '@/lib/useOnOpen';
import { cn } from '@/lib/utils';
import { useFuzzySearch } from '../model/fuzzySearch';
import { groupResults, headingOf, itemText, type PaletteItem } from '../model/paletteItems';

export interface CommandPaletteProps {
  open: boolean;
  onOpenChange(open: boolean): void;
  items: readonly PaletteItem[];
  /** The current value of each setting the palette can switch. */
  settings: Record<string, unknown>;
  onSettingChange(key: string, value: boolean): void;
  onNavigate(view: ViewId): void;
  /** Where focus goes on closing when the palette was opened with nothing focused (by its shortcut). */
  fallbackFocus?(): HTMLElement | null;
}

const NO_ITEMS: readonly PaletteItem[] = [];

export function CommandPalette({ open, onOpenChange, items, settings, onSettingChange, onNavigate, fallbackFocus }: CommandPaletteProps) {
  const [query, setQuery] = useState('');
  // Closing gives the focus back to the control that had it, else to the search button.
  const focus = useReturnFocus(undefined, fallbackFocus);
  useOnOpen(open, () => setQuery(''));

  // The search index is made while the palette is open only: the home page
  // renders the palette (closed) with every view, and would otherwise build
  // it for nothing each time its items change.
  const searched = open ? items : NO_ITEMS;
  const results = useFuzzySearch(searched, query);
  const groups = useMemo(() => groupResults(results), [results]);
  const textById = useMemo(() => new Map(searched.map((item) => [item.id, itemText(item)])), [searched]);

  const choose = (item: PaletteItem) => {
    if (item.category === 'setting' || !item.view) return;
    onNavigate(item.view);
    onOpenChange(false);
  };

  return (
    <DialogPrimitive.Root open={open} onOpenChange={onOpenChange}>
      <DialogPrimitive.Portal>
        <DialogPrimitive.Overlay className="fixed inset-0 z-50 bg-black/40" />
        <DialogPrimitive.Content
          {...focus}
          aria-describedby={undefined}
          className="fixed left-1/2 top-[15%] z-50 w-full max-w-2xl -translate-x-1/2 overflow-hidden rounded-xl border bg-card shadow-2xl"
        >
          <DialogPrimitive.Title className="sr-only">Search</DialogPrimitive.Title>
          <Command
            label="Search everything"
            filter={(value, search) => defaultFilter(textById.get(value) ?? value, search)}
            className="flex flex-col"
          >
            {/* The ring shows where the keyboard is: the input itself draws no outline. */}
            <div className="flex items-center gap-2 border-b px-4 focus-within:ring-2 focus-within:ring-inset focus-within:ring-ring">
              <Search className="h-4 w-4 text-muted-foreground" />
              <Command.Input
                value={query}
                onValueChange={setQuery}
                placeholder="Search everything..."
                className="h-12 w-full bg-transparent text-sm outline-none placeholder:text-muted-foreground"
              />
            </div>
            <Command.List className="max-h-[26rem] overflow-y-auto p-2">
              <Command.Empty className="flex flex-col items-center gap-1 py-10 text-center">
                <p className="text-sm font-medium">No results found</p>
                <p className="text-xs text-muted-foreground">Try searching for pages, files, settings, or profile sections</p>
              </Command.Empty>
              {/* Groups are parted by a rule of their own: a list box holds only groups and options, no separator. */}
              {groups.map((group, index) => (
                <Command.Group
                  key={group.category}
                  heading={group.heading}
                  className={cn(
                    index > 0 && 'mt-1 border-t pt-1',
                    '[&_[cmdk-group-heading]]:px-2 [&_[cmdk-group-heading]]:py-1.5 [&_[cmdk-group-heading]]:text-xs [&_[cmdk-group-heading]]:font-medium [&_[cmdk-group-heading]]:text-muted-foreground',
                  )}
                >
                  {group.items.map((item) => (
                    <Command.Item
                      key={item.id}
                      value={item.id}
                      onSelect={() => choose(item)}
                      className="flex cursor-pointer items-center gap-3 rounded-md px-2 py-2 text-sm data-[selected=true]:bg-accent data-[selected=true]:text-accent-foreground"
                    >
                      <div className="min-w-0 flex-1 truncate">
                        <span className="font-medium">{item.title}</span>
                        {item.description && <span className="ml-2 text-muted-foreground">{item.description}</span>}
                      </div>
                      {item.category === 'setting' && item.settingKey ? (
                        <Switch
                          aria-label={item.title}
                          checked={settings[item.settingKey] === true}
                          onClick={(event) => event.stopPropagation()}
                          onCheckedChange={(checked) => onSettingChange(item.settingKey as string, checked)}
                        />
                      ) : (
                        <Badge>{headingOf(item.category)}</Badge>
                      )}
                    </Command.Item>
                  ))}
                </Command.Group>
              ))}
            </Command.List>
            <div className="flex items-center gap-4 border-t px-4 py-2 text-xs text-muted-foreground">
              <span>
                <kbd className="font-sans">↑↓</kbd> to navigate
              </span>
              <span>
                <kbd className="font-sans">↵</kbd> to select
              </span>
              <span>
                <kbd className="font-sans">esc</kbd> to close
              </span>
              <span className="ml-auto" data-testid="palette-count">
                {results.length} {results.length === 1 ? 'result' : 'results'}
              </span>
            </div>
          </Command>
        </DialogPrimitive.Content>
      </DialogPrimitive.Portal>
    </DialogPrimitive.Root>
  );
}
