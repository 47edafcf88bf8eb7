// Errors of the cloud service as the screens see them.

export interface ErrorBody {
  error?: unknown;
  message?: unknown;
  details?: unknown;
}

/** A failed section request: the status and the service's error body. */
export class ApiError extends Error {
  readonly status: number;
  readonly apiError: string;
  readonly details?: unknown;

  constructor(status: number, body: ErrorBody) {
    const error = typeof body.error === 'string' && body.error ? body.error : undefined;
    const message = typeof body.message === 'string' && body.message ? body.message : undefined;
    super(message ?? error ?? 'Unknown error');
    this.name = 'ApiError';
    this.status = status;
    this.apiError = error ?? 'Unknown error';
    if ('details' in body) this.details = body.details;
  }
}

/** The ok body as JSON, or an ApiError built from the error body. */
export async function readJsonOrThrow<T = unknown>(response: Response): Promise<T> {
  if (response.ok) return (await response.json()) as T;
  let body: ErrorBody;
  try {
    const parsed: unknown = await response.json();
    body = parsed && typeof parsed === 'object' ? (parsed as ErrorBody) : { error: 'Request failed', message: response.statusText };
  } catch {
    body = { error: 'Request failed', message: response.statusText };
  }
  throw new ApiError(response.status, body);
}

/**
 * The ok body as JSON; otherwise a plain error with the body's `error` text
 * or the fallback. An error body that is not JSON fails with the JSON
 * reader's own error.
 */
export async function readJsonOrFail<T = unknown>(response: Response, fallback: string): Promise<T> {
  if (response.ok) return (await response.json()) as T;
  const body = (await response.json()) as ErrorBody | null;
  const error = body && typeof body.error === 'string' && body.error ? body.error : fallback;
  throw new Error(error);
}

/** The text a screen shows for a failure. */
export function getErrorMessage(error: unknown): string {
  if (error && typeof error === 'object') {
    const message = (error as { message?: unknown }).message;
    if (typeof message === 'string' && message !== '') return message;
  }
  return 'An unexpected error occurred';
}
