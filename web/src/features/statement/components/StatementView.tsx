import { useEffect, useState } from 'react';
import { ViewFrame } from '@/components/ViewFrame';
import { Button } from '@/components/ui/button';
import { useProfileData, type StatementItem } from '@/features/profile-data';
import { errorText } from '@/lib/errors';
import type { NavigateHome } from '@/lib/homeNavigation';
import { cn } from '@/lib/utils';
import { saveItemDetails } from '../model/detailsStore';
import { detailsKey } from '../model/itemDetails';
import {
  itemsInView,
  manualItem,
  MANUAL_ASSET_SOURCE,
  STATEMENT_VIEWS,
  statementTotals,
  statementView,
  type StatementSide,
  type StatementViewId,
} from '../model/statement';
import { AddAssetForm, AddLiabilityForm } from './AddItemForm';
import { DetailScreen } from './DetailScreen';
import { ListScreen } from './ListScreen';
import { SummaryScreen } from './SummaryScreen';
import { useStoredFigures } from './useStoredFigures';

type Screen =
  | { kind: 'summary' }
  | { kind: 'list'; side: StatementSide }
  | { kind: 'detail'; side: StatementSide; source: string; id: string };

export interface StatementViewProps {
  navigate?: NavigateHome;
}

/** The statement of assets and liabilities: summary, list screens, detail screens and the add cards. */
export function StatementView({ navigate }: StatementViewProps) {
  const data = useProfileData();
  const figures = useStoredFigures();
  const { loadManualItems } = data;
  useEffect(loadManualItems, [loadManualItems]);
  const [viewId, setViewId] = useState<StatementViewId>('personal');
  const [screen, setScreen] = useState<Screen>({ kind: 'summary' });
  const [adding, setAdding] = useState<StatementSide | null>(null);

  const view = statementView(viewId);
  const assets = itemsInView(data.assets, viewId, 'assets');
  const liabilities = itemsInView(data.liabilities, viewId, 'liabilities');
  const totals = statementTotals(assets, liabilities);

  const openItem = (side: StatementSide, item: StatementItem) =>
    setScreen({ kind: 'detail', side, source: item.source, id: item.id });

  const remove = (item: StatementItem) => {
    if (item.source === MANUAL_ASSET_SOURCE) data.removeManualAsset(item.id);
    else data.removeManualLiability(item.id);
    saveItemDetails(detailsKey(item), null).catch((error: unknown) => {
      console.error('The details of a removed item could not be forgotten:', errorText(error));
    });
  };

  const add = (side: StatementSide, category: string, name: string, description: string, value: string): boolean => {
    const item = manualItem(side, { category, name, description, value }, Date.now());
    if (!item) return false;
    if (side === 'assets') data.addManualAsset(item);
    else data.addManualLiability(item);
    setAdding(null);
    return true;
  };

  let body;
  if (screen.kind === 'detail') {
    const list = screen.side === 'assets' ? data.assets : data.liabilities;
    const item = list.find((entry) => entry.source === screen.source && entry.id === screen.id);
    body = item ? (
      <DetailScreen
        key={detailsKey(item)}
        side={screen.side}
        item={item}
        onBack={() => setScreen({ kind: 'list', side: screen.side })}
        onOpenDocuments={() => navigate?.('documents')}
      />
    ) : (
      <div className="flex flex-col items-start gap-3">
        <p className="text-sm text-muted-foreground">This item is no longer in your statement.</p>
        <Button variant="outline" onClick={() => setScreen({ kind: 'list', side: screen.side })}>
          {screen.side === 'assets' ? 'Back to Assets' : 'Back to Liabilities'}
        </Button>
      </div>
    );
  } else if (screen.kind === 'list') {
    const items = screen.side === 'assets' ? assets : liabilities;
    body = (
      <ListScreen
        side={screen.side}
        scope={view.scope}
        items={items}
        total={screen.side === 'assets' ? totals.assets : totals.liabilities}
        onBack={() => setScreen({ kind: 'summary' })}
        onAdd={setAdding}
        onOpenItem={openItem}
        onRemove={remove}
      />
    );
  } else {
    body = (
      <SummaryScreen
        assets={assets}
        liabilities={liabilities}
        totals={totals}
        onOpenList={(side) => setScreen({ kind: 'list', side })}
        onOpenItem={openItem}
        onAdd={setAdding}
        onRemove={remove}
      />
    );
  }

  return (
    <ViewFrame title="Statement of Assets & Liabilities" description="Track your financial position and net worth">
      <div role="group" aria-label="Statement view" className="inline-flex w-fit rounded-lg border p-1">
        {STATEMENT_VIEWS.map((option) => (
          <button
            key={option.id}
            type="button"
            aria-pressed={viewId === option.id}
            className={cn(
              'rounded-md px-4 py-1.5 text-sm font-medium',
              viewId === option.id ? 'bg-primary text-primary-foreground' : 'hover:bg-accent',
            )}
            onClick={() => setViewId(option.id)}
          >
            {option.label}
          </button>
        ))}
      </div>
      {figures.state === 'loading' && (
        <p role="status" className="text-sm text-muted-foreground">
          Reading your Information Profile...
        </p>
      )}
      {figures.state === 'failed' && (
        <div role="alert" className="flex flex-wrap items-center gap-3 rounded-md border border-red-300 bg-red-50 p-3 text-sm text-red-700">
          <span>
            Your Information Profile could not be read ({figures.error}), so its assets and liabilities may be missing
            below. Try again, or open the Information Profile.
          </span>
          <Button size="sm" variant="outline" onClick={figures.retry}>
            Try Again
          </Button>
        </div>
      )}
      {body}
      {adding === 'assets' && (
        <AddAssetForm
          onSubmit={(category, name, description, value) => add('assets', category, name, description, value)}
          onCancel={() => setAdding(null)}
        />
      )}
      {adding === 'liabilities' && (
        <AddLiabilityForm
          onSubmit={(category, name, description, value) => add('liabilities', category, name, description, value)}
          onCancel={() => setAdding(null)}
        />
      )}
    </ViewFrame>
  );
}
