import { ViewFrame } from '@/components/ViewFrame';
import type { ApiUser } from '@/lib/api/client';
import type { Navigate } from '@/features/shell/views';

export interface DashboardViewProps {
  navigate: Navigate;
  user: ApiUser | null;
}

export function DashboardView(_props: DashboardViewProps) {
  return <ViewFrame title="Dashboard" description="Overview of your quillory" />;
}
