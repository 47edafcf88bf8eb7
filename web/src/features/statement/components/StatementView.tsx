import { ViewFrame } from '@/components/ViewFrame';

export function StatementView() {
  return <ViewFrame title="Assets & Liabilities" description="Financial snapshot and net worth statement" />;
}
