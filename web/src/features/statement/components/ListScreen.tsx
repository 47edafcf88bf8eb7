import { ArrowLeft, Plus } from 'lucide-react';
import { Badge } from '@/components/ui/badge';
import { Button } from '@/components/ui/button';
import type { StatementItem } from '@/features/profile-data';
import { formatStatementAmount, isBusiness, isManual, type StatementSide } from '../model/statement';
import { Amount, RemoveButton } from './ItemParts';

const SIDE_TEXT = {
  assets: {
    title: 'Assets',
    total: ' Assets · Total: ',
    add: 'Add Asset',
    value: 'Current Value',
    empty: 'No assets found. Click "Add Asset" to get started.',
  },
  liabilities: {
    title: 'Liabilities',
    total: ' Liabilities · Total: ',
    add: 'Add Liability',
    value: 'Current Balance',
    empty: 'No liabilities found. Click "Add Liability" to get started.',
  },
};

export interface ListScreenProps {
  side: StatementSide;
  /** "Personal", "Business" or "All". */
  scope: string;
  items: StatementItem[];
  total: number;
  onBack(): void;
  onAdd(side: StatementSide): void;
  onOpenItem(side: StatementSide, item: StatementItem): void;
  onRemove(item: StatementItem): void;
}

/** Every asset (or liability) of the chosen view in a table; a row opens its detail screen. */
export function ListScreen({ side, scope, items, total, onBack, onAdd, onOpenItem, onRemove }: ListScreenProps) {
  const text = SIDE_TEXT[side];
  return (
    <div className="flex flex-col gap-4">
      <div>
        <Button variant="ghost" onClick={onBack}>
          <ArrowLeft className="h-4 w-4" aria-hidden />
          Back
        </Button>
      </div>
      <div className="flex flex-wrap items-center justify-between gap-3">
        <div>
          <h2 className="text-xl font-semibold">{text.title}</h2>
          <p className="text-sm text-muted-foreground">
            {scope}
            {text.total}
            {formatStatementAmount(total)}
          </p>
        </div>
        <Button onClick={() => onAdd(side)}>
          <Plus className="h-4 w-4" aria-hidden />
          {text.add}
        </Button>
      </div>
      <div className="overflow-x-auto rounded-xl border">
        <table className="w-full text-sm" aria-label={text.title}>
          <thead className="bg-muted/50 text-left">
            <tr>
              <th className="px-4 py-2 font-medium">Category</th>
              <th className="px-4 py-2 font-medium">Name</th>
              <th className="px-4 py-2 font-medium">Description</th>
              <th className="px-4 py-2 font-medium">{text.value}</th>
              <th className="px-4 py-2 font-medium">Source</th>
              <th className="px-4 py-2 font-medium">Actions</th>
            </tr>
          </thead>
          <tbody>
            {items.length === 0 ? (
              <tr>
                <td colSpan={6} className="px-4 py-6 text-center text-muted-foreground">
                  {text.empty}
                </td>
              </tr>
            ) : (
              items.map((item) => (
                <tr
                  key={`${item.source}/${item.id}`}
                  className="cursor-pointer border-t hover:bg-accent/50"
                  onClick={() => onOpenItem(side, item)}
                >
                  <td className="px-4 py-2">
                    <Badge>{item.category}</Badge>
                  </td>
                  <td className="px-4 py-2 font-medium">
                    {/* The row opens on a click; the name's button opens it from the keyboard. */}
                    <button
                      type="button"
                      className="rounded-sm text-left hover:underline"
                      onClick={(event) => {
                        event.stopPropagation();
                        onOpenItem(side, item);
                      }}
                    >
                      {item.name}
                    </button>
                  </td>
                  <td className="px-4 py-2 text-muted-foreground">{item.description ? item.description : '—'}</td>
                  <td className="px-4 py-2">
                    <Amount value={item.value} className={side === 'liabilities' ? 'text-red-600' : undefined} />
                  </td>
                  <td className="px-4 py-2">
                    <Badge>{isBusiness(item) ? 'Business' : 'Personal'}</Badge>
                  </td>
                  <td className="px-4 py-2">{isManual(item) && <RemoveButton item={item} onRemove={onRemove} />}</td>
                </tr>
              ))
            )}
          </tbody>
        </table>
      </div>
    </div>
  );
}
