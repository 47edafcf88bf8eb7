import { ViewFrame } from '@/components/ViewFrame';

export function SettingsView() {
  return <ViewFrame title="Settings" description="Manage your account, security and data" />;
}
