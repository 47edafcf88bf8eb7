import { ViewFrame } from '@/components/ViewFrame';

export function ActivityHistoryView() {
  return <ViewFrame title="Activity History" description="View your recent activity and changes" />;
}
