// The toast after an upload batch of the documents view.

export interface BatchOutcome {
  /** Files stored on this computer. */
  saved: number;
  /** Whether cloud copies were made at all (cloud mode, signed in). */
  copying: boolean;
  /** Copies the service did not accept. */
  copyFailures: number;
}

export interface ToastText {
  kind: 'success' | 'warning';
  title: string;
  description?: string;
}

export function batchToast({ saved, copying, copyFailures }: BatchOutcome): ToastText {
  const title = `Uploaded ${saved} file(s)`;
  if (!copying) return { kind: 'success', title };
  if (copyFailures === 0) return { kind: 'success', title: `${title} (synced to cloud)` };
  return {
    kind: 'warning',
    title: `${title}, but the cloud copy of ${copyFailures} failed`,
    description: 'The files are saved on this computer. Check your connection and that you are signed in; files you upload later are copied again.',
  };
}
