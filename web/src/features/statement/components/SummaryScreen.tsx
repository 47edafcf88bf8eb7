import { BarChart3, ChevronRight, PieChart, Plus, type LucideIcon } from 'lucide-react';
import type { ReactNode } from 'react';
import { Button } from '@/components/ui/button';
import { Card, CardContent, CardHeader, CardTitle } from '@/components/ui/card';
import type { StatementItem } from '@/features/profile-data';
import { assetAllocation, isManual, oneDecimal, type StatementSide, type StatementTotals } from '../model/statement';
import { Amount, Bar, netWorthClass, RemoveButton } from './ItemParts';

const SHOWN_ON_SUMMARY = 5;

export interface SummaryScreenProps {
  assets: StatementItem[];
  liabilities: StatementItem[];
  totals: StatementTotals;
  onOpenList(side: StatementSide): void;
  onOpenItem(side: StatementSide, item: StatementItem): void;
  onAdd(side: StatementSide): void;
  onRemove(item: StatementItem): void;
}

function TotalCard({ label, value, className }: { label: string; value: number; className?: string }) {
  return (
    <Card role="group" aria-label={label}>
      <CardHeader className="pb-2">
        <p className="text-sm text-muted-foreground">{label}</p>
      </CardHeader>
      <CardContent>
        <Amount value={value} className={`text-2xl font-semibold ${className ?? ''}`} />
      </CardContent>
    </Card>
  );
}

const SIDE_TEXT = {
  assets: {
    title: 'Assets',
    add: 'Add Asset',
    empty: 'No assets yet. Click "Add Asset" to get started.',
    all: (n: number) => `View All ${n} Assets`,
  },
  liabilities: {
    title: 'Liabilities',
    add: 'Add Liability',
    empty: 'No liabilities yet. Click "Add Liability" to get started.',
    all: (n: number) => `View All ${n} Liabilities`,
  },
};

function SideCard({
  side,
  items,
  onOpenList,
  onOpenItem,
  onAdd,
  onRemove,
}: { side: StatementSide; items: StatementItem[] } & Omit<SummaryScreenProps, 'assets' | 'liabilities' | 'totals'>) {
  const text = SIDE_TEXT[side];
  return (
    <Card role="region" aria-label={text.title}>
      <CardHeader className="flex flex-row items-center justify-between gap-2">
        <CardTitle>
          <button type="button" className="inline-flex items-center gap-1 rounded-sm hover:underline" onClick={() => onOpenList(side)}>
            {text.title}
            <ChevronRight className="h-4 w-4" aria-hidden />
          </button>
        </CardTitle>
        <Button size="sm" onClick={() => onAdd(side)}>
          <Plus className="h-4 w-4" aria-hidden />
          {text.add}
        </Button>
      </CardHeader>
      <CardContent className="flex flex-col gap-1">
        {items.length === 0 ? (
          <p className="text-sm text-muted-foreground">{text.empty}</p>
        ) : (
          <ul className="flex flex-col gap-1">
            {items.slice(0, SHOWN_ON_SUMMARY).map((item) => (
              <li key={`${item.source}/${item.id}`} className="flex items-center gap-1">
                <button
                  type="button"
                  className="flex flex-1 items-center justify-between gap-3 rounded-md px-2 py-2 text-left hover:bg-accent"
                  onClick={() => onOpenItem(side, item)}
                >
                  <span className="flex flex-col">
                    <span className="text-xs text-muted-foreground">{item.category}</span>
                    <span className="font-medium">{item.name}</span>
                  </span>
                  <Amount value={item.value} />
                </button>
                {isManual(item) && <RemoveButton item={item} onRemove={onRemove} />}
              </li>
            ))}
          </ul>
        )}
        {items.length > SHOWN_ON_SUMMARY && (
          <Button variant="outline" className="mt-2" onClick={() => onOpenList(side)}>
            {text.all(items.length)}
          </Button>
        )}
      </CardContent>
    </Card>
  );
}

function AnalysisCard({ title, icon: Icon, children }: { title: string; icon: LucideIcon; children: ReactNode }) {
  return (
    <Card role="region" aria-label={title}>
      <CardHeader>
        <CardTitle className="flex items-center gap-2 text-lg">
          <Icon className="h-5 w-5" aria-hidden />
          {title}
        </CardTitle>
      </CardHeader>
      <CardContent className="flex flex-col gap-3">{children}</CardContent>
    </Card>
  );
}

export function SummaryScreen(props: SummaryScreenProps) {
  const { assets, liabilities, totals } = props;
  const allocation = assetAllocation(assets);
  return (
    <>
      <div className="grid gap-4 md:grid-cols-3">
        <TotalCard label="Total Assets" value={totals.assets} />
        <TotalCard label="Total Liabilities" value={totals.liabilities} />
        <TotalCard label="Net Worth" value={totals.netWorth} className={netWorthClass(totals.netWorth)} />
      </div>
      <div className="grid gap-4 md:grid-cols-2">
        <SideCard side="assets" items={assets} {...props} />
        <SideCard side="liabilities" items={liabilities} {...props} />
      </div>
      <div className="grid gap-4 md:grid-cols-2">
        <AnalysisCard title="Asset Allocation" icon={PieChart}>
          {allocation.length === 0 ? (
            <p className="text-sm text-muted-foreground">No assets to analyze</p>
          ) : (
            allocation.map((row) => (
              <div key={row.category} className="flex flex-col gap-1">
                <div className="flex justify-between gap-2 text-sm">
                  <span>{row.category}</span>
                  <span>
                    <Amount value={row.total} /> ({oneDecimal(row.share)}%)
                  </span>
                </div>
                <Bar percent={row.share} label={`${row.category} share of assets`} />
              </div>
            ))
          )}
        </AnalysisCard>
        <AnalysisCard title="Equity Ratio" icon={BarChart3}>
          <p className="text-2xl font-semibold" data-testid="equity-ratio">
            {totals.assets > 0 ? `${oneDecimal(totals.equityRatio)}%` : 'N/A'}
          </p>
          <Bar percent={totals.equityRatio} label="Equity ratio" />
          <p className="text-sm text-muted-foreground">
            {totals.assets > 0 ? 'Higher is better' : 'Add assets to calculate your equity ratio.'}
          </p>
        </AnalysisCard>
      </div>
    </>
  );
}
