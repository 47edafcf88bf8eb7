import { ViewFrame } from '@/components/ViewFrame';

export function SharingView() {
  return <ViewFrame title="Sharing & Access" description="Manage who can access your information" />;
}
