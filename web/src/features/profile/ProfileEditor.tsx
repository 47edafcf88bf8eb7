import { ViewFrame } from '@/components/ViewFrame';

export interface EditorStatus {
  isSavingLocal: boolean;
  isSyncingCloud: boolean;
  lastCloudSyncAt: Date | null;
}

export interface ProfileEditorProps {
  /** Receives the editor's save-and-sync status; the home shell relays it to its header. */
  onStatusChange(status: EditorStatus): void;
}

export function ProfileEditor(_props: ProfileEditorProps) {
  return <ViewFrame title="Information Profile" description="Your comprehensive personal information" />;
}
