import { ViewFrame } from '@/components/ViewFrame';
import type { ApiUser } from '@/lib/api/client';

export interface DashboardViewProps {
  navigate(view: string): void;
  user: ApiUser | null;
}

export function DashboardView(_props: DashboardViewProps) {
  return <ViewFrame title="Dashboard" description="Overview of your quillory" />;
}
