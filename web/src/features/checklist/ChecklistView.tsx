import { ViewFrame } from '@/components/ViewFrame';
import type { Navigate } from '@/features/shell/views';

export function ChecklistView(_props: { navigate: Navigate }) {
  return <ViewFrame title="Checklist" description="Track your progress through important tasks" />;
}
