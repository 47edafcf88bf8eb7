import { ViewFrame } from '@/components/ViewFrame';

/** The page "/shared": the sections other users have shared with this user. */
export function SharedWithMePage() {
  return (
    <div className="min-h-full bg-background">
      <ViewFrame title="Shared with me" description="Sections that other users have shared with you" />
    </div>
  );
}
