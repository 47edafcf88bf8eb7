// A stand-in for sonner's `toast` that records what would have been shown:
// `vi.mock('sonner', () => import('@/test/toastRecorder'))`, then read `toasts`.

export interface RecordedToast {
  kind: string;
  title: string;
  description?: string;
}

export const toasts: RecordedToast[] = [];

const record =
  (kind: string) =>
  (title: string, options?: { description?: string }): number =>
    toasts.push({ kind, title, description: options?.description });

export const toast = Object.assign(record('plain'), {
  success: record('success'),
  error: record('error'),
  warning: record('warning'),
  info: record('info'),
  loading: record('loading'),
  dismiss: () => {},
});
