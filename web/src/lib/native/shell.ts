// The web-view shell's page-side interface: the global object that the
// program's window (and quillory-devbridge) installs before any page script
// runs. Native commands go through the bridge (bridge.ts); the shell's other
// facilities (events, deep links, HTTP, opening links, the updater,
// printing) through these functions, so the pages do not care which host
// they run in.
import { PAGE_SCHEME } from '@/config';

export interface ShellEvent<T = unknown> {
  event: string;
  id: number;
  payload: T;
}

export type DownloadEvent =
  | { event: 'Started'; data: { contentLength?: number | null } }
  | { event: 'Progress'; data: { chunkLength: number } }
  | { event: 'Finished'; data?: unknown };

export interface ShellUpdate {
  available: boolean;
  version: string;
  currentVersion: string;
  date?: string | null;
  body?: string | null;
  rawJson?: unknown;
  download(onEvent?: (event: DownloadEvent) => void): Promise<void>;
  install(): Promise<void>;
  downloadAndInstall(onEvent?: (event: DownloadEvent) => void): Promise<void>;
  close(): Promise<void>;
}

/**
 * Bytes the program keeps for the page: a byte answer asked for with
 * `bytes: 'hold'`, which never crosses into the page. A request body part
 * may name them (the shell's HTTP facility sends them from the program's
 * memory); close() lets them go (else they go a while after their last use).
 */
export interface HeldBytes {
  readonly rid: number;
  readonly length: number;
  close(): Promise<unknown>;
}

/**
 * How a command's answer should come: `bytes: true` asks for raw bytes (a
 * Uint8Array); `bytes: 'hold'` keeps them in the program, for {value,
 * bytes}: the value the command answers beside them and a HeldBytes (bytes
 * null where nothing can be held: the value is then the whole answer).
 */
export interface InvokeOptions {
  bytes?: boolean | 'hold';
}

/** The global interface object, window.__QUILLORY__. */
export interface ShellGlobal {
  /**
   * A Uint8Array or ArrayBuffer in `args` crosses as raw bytes (no JSON);
   * with `{ bytes: true }` a command that answers bytes resolves with a
   * Uint8Array.
   */
  invoke(command: string, args?: Record<string, unknown>, options?: InvokeOptions): Promise<unknown>;
  event: {
    listen<T>(event: string, handler: (event: ShellEvent<T>) => void): Promise<() => Promise<void>>;
    unlisten(event: string, id: number): Promise<void>;
    emit(event: string, payload?: unknown): Promise<void>;
  };
  deepLink: { getCurrent(): Promise<string[] | null> };
  http: { fetch(input: string, init?: ShellRequestInit): Promise<Response> };
  shell: { open(address: string): Promise<void> };
  updater: { check(): Promise<ShellUpdate | null> };
  webview: { print(): Promise<void> };
  pageScheme?: string;
}

declare global {
  interface Window {
    __QUILLORY__?: ShellGlobal;
  }
}

/** The shell's global object when it offers a command-call function. */
export function shellGlobal(win: Window | undefined = typeof window === 'undefined' ? undefined : window): ShellGlobal | null {
  const shell = win?.__QUILLORY__;
  return shell && typeof shell.invoke === 'function' ? shell : null;
}

/** Whether the page is served under the shell's own page scheme. */
export function isShellScheme(): boolean {
  return typeof window !== 'undefined' && window.location.protocol === PAGE_SCHEME;
}

function requireShell(): ShellGlobal {
  const shell = shellGlobal();
  if (!shell) throw new Error('The Quillory app window is not available');
  return shell;
}

/** Listens to a shell event; the answer stops listening. */
export async function listen<T>(event: string, handler: (event: ShellEvent<T>) => void): Promise<() => void> {
  const stop = await requireShell().event.listen<T>(event, handler);
  return () => {
    stop().catch(() => {});
  };
}

/** The deep links that started the application, or the last one received since. */
export async function getCurrentDeepLinks(): Promise<string[] | null> {
  return requireShell().deepLink.getCurrent();
}

/** A request's options for the shell's HTTP facility: a body may also be a list of parts, sent one after another. */
export type ShellRequestInit = Omit<RequestInit, 'body'> & { body?: BodyInit | null | readonly (Uint8Array | HeldBytes)[] };

/** A request through the shell's HTTP facility; a body of bytes (or of parts) crosses to it as raw bytes. */
export function shellFetch(
  url: string,
  init: { method: string; headers: Record<string, string>; body?: string | Uint8Array<ArrayBuffer> | readonly (Uint8Array | HeldBytes)[] },
): Promise<Response> {
  const request: ShellRequestInit = { method: init.method, headers: init.headers };
  if (init.body !== undefined) request.body = init.body;
  return requireShell().http.fetch(url, request);
}

/** Opens an address in the default browser (or mail or phone program). */
export function openExternal(address: string): Promise<void> {
  return requireShell().shell.open(address);
}

export function checkForUpdate(): Promise<ShellUpdate | null> {
  return requireShell().updater.check();
}

export function printPage(): Promise<void> {
  return requireShell().webview.print();
}

/**
 * Prints the print page at `address` ("/print?sections=...") from a view of
 * the window's own, never the window: through the print dialog, settling
 * once the dialog has closed and the pages were printed (or the print was
 * cancelled). Only the app window has this.
 */
export async function printPageInOwnView(address: string): Promise<void> {
  await requireShell().invoke('plugin:webview|print', { page: address });
}
