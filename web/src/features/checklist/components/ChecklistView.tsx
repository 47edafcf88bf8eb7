import { ViewFrame } from '@/components/ViewFrame';

export function ChecklistView(_props: { navigate(view: string): void }) {
  return <ViewFrame title="Checklist" description="Track your progress through important tasks" />;
}
