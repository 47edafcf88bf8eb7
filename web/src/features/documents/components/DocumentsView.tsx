import { ViewFrame } from '@/components/ViewFrame';

export function DocumentsView() {
  return <ViewFrame title="Documents" description="View and manage your uploaded documents" />;
}
