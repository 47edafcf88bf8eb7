// The web interface's side of the command bridge: the transport through
// which the features reach the native commands. Each feature's wrappers of
// its own commands live in its api/ (the profile's in profile-data, the
// files' and folders' in documents); here are only the command call, the
// shell's own facilities (start-up, the data folder, the identity key, the
// biometric prompt) and the choice of host.
//
// `NativeBridge` is one interface with an implementation per host, chosen
// once when the page starts (`chooseBridge`):
// - the app window, over the shell's global interface object;
// - the devbridge, whose pages get the same global object over HTTP (a
//   browser driving the real native core during development and tests);
// - outside both (a plain browser), the neutral bridge: every wrapper answers
//   its neutral value and no command is called, so the screens still render;
// - in unit tests, the in-memory fake of fakeBridge.ts.
// The module-level functions below are what the screens call; they go to the
// chosen bridge.
import { base64ToBytes } from '@/lib/base64';
import { errorText } from '@/lib/errors';
import type { ArgsParameter, CommandName, InvokeBytesFn, InvokeFn, InvokeWithBytesFn, ValueWithBytes } from './commands';
import { shellGlobal, type ShellGlobal } from './shell';

export type { InvokeFn } from './commands';

export const NATIVE_BRIDGE_UNAVAILABLE = 'The native bridge is not available outside the Quillory app window';

export type BridgeKind = 'app-window' | 'devbridge' | 'browser' | 'fake';

export interface NativeBridge {
  readonly kind: BridgeKind;
  /** Whether native commands can be called: the app window (or the devbridge, or a fake standing in for it). */
  readonly inAppWindow: boolean;
  /** The shell's command call; outside the app window it always fails. */
  readonly invoke: InvokeFn;
  /** The command call for an answer of raw bytes (crossing without JSON); outside the app window it always fails. */
  readonly invokeBytes: InvokeBytesFn;
  /** The command call for a value with bytes beside it that the program keeps; outside the app window it always fails. */
  readonly invokeWithBytes: InvokeWithBytesFn;

  /**
   * A feature's command wrapper: `body` over this bridge's command calls.
   * Outside the app window the bridge answers `neutral` for it and no
   * command is called.
   */
  run<T>(neutral: T, body: (bridge: NativeBridge) => Promise<T>): Promise<T>;

  initializeApp(): Promise<void>;
  getDataDir(): Promise<string | null>;
  openDataDir(): Promise<string | null>;
  getPublicKey(): Promise<string | null>;
  checkBiometricAvailability(): Promise<boolean>;
  /** The system's biometric prompt with the reason shown; true when the person passed it. */
  authenticateBiometric(message: string): Promise<boolean>;
}

/**
 * The bridge over a command call: the app window's, the devbridge's and
 * the fake's. One instance per page load holds the page's "initialised"
 * flag of initialize_app.
 */
export class CommandBridge implements NativeBridge {
  readonly inAppWindow = true;
  private initialized = false;
  private initializing: Promise<void> | null = null;

  readonly invokeBytes: InvokeBytesFn;
  readonly invokeWithBytes: InvokeWithBytesFn;

  /**
   * Without `invokeBytes`, byte answers come as the base64 text every
   * command call gives; without `invokeWithBytes`, the whole value comes
   * as JSON (bytes null).
   */
  constructor(
    readonly kind: Exclude<BridgeKind, 'browser'>,
    readonly invoke: InvokeFn,
    invokeBytes?: InvokeBytesFn,
    invokeWithBytes?: InvokeWithBytesFn,
  ) {
    this.invokeBytes =
      invokeBytes ?? (async (command, ...args) => base64ToBytes((await invoke(command, ...args)) as string));
    this.invokeWithBytes =
      invokeWithBytes ?? (async (command, ...args) => ({ value: await invoke(command, ...args), bytes: null }));
  }

  run<T>(_neutral: T, body: (bridge: NativeBridge) => Promise<T>): Promise<T> {
    return body(this);
  }

  private call<C extends CommandName>(command: C, ...args: ArgsParameter<C>): Promise<unknown> {
    return this.invoke(command, ...args);
  }

  // One initialize_app at a time, and none after a success.
  initializeApp(): Promise<void> {
    if (this.initialized) return Promise.resolve();
    if (this.initializing) return this.initializing;
    this.initializing = this.call('initialize_app')
      .then(() => {
        this.initialized = true;
      })
      .catch((error) => {
        console.error('initialize_app failed:', errorText(error));
      })
      .finally(() => {
        this.initializing = null;
      });
    return this.initializing;
  }

  private async textOrNull(command: 'get_data_dir_cmd' | 'open_data_dir_cmd' | 'get_public_key'): Promise<string | null> {
    try {
      return (await this.call(command)) as string;
    } catch (error) {
      console.error(`${command} failed:`, errorText(error));
      return null;
    }
  }

  getDataDir(): Promise<string | null> {
    return this.textOrNull('get_data_dir_cmd');
  }

  openDataDir(): Promise<string | null> {
    return this.textOrNull('open_data_dir_cmd');
  }

  getPublicKey(): Promise<string | null> {
    return this.textOrNull('get_public_key');
  }

  async checkBiometricAvailability(): Promise<boolean> {
    return (await this.call('check_biometric_availability')) === true;
  }

  async authenticateBiometric(message: string): Promise<boolean> {
    return (await this.call('authenticate_biometric', { message })) === true;
  }
}

/** Outside the app window: every wrapper answers its neutral value and calls nothing. */
export class NeutralBridge implements NativeBridge {
  readonly kind = 'browser';
  readonly inAppWindow = false;
  readonly invoke: InvokeFn = () => Promise.reject(new Error(NATIVE_BRIDGE_UNAVAILABLE));
  readonly invokeBytes: InvokeBytesFn = () => Promise.reject(new Error(NATIVE_BRIDGE_UNAVAILABLE));
  readonly invokeWithBytes: InvokeWithBytesFn = () => Promise.reject(new Error(NATIVE_BRIDGE_UNAVAILABLE));

  async run<T>(neutral: T): Promise<T> {
    return neutral;
  }

  async initializeApp(): Promise<void> {}
  async getDataDir(): Promise<string | null> {
    return null;
  }
  async openDataDir(): Promise<string | null> {
    return null;
  }
  async getPublicKey(): Promise<string | null> {
    return null;
  }
  async checkBiometricAvailability(): Promise<boolean> {
    return false;
  }
  async authenticateBiometric(): Promise<boolean> {
    return false;
  }
}

/** The command call of the shell's global object, bound to it. */
function shellInvoke(shell: ShellGlobal): InvokeFn {
  return (command, ...args) => shell.invoke(command, (args[0] ?? {}) as Record<string, unknown>);
}

/** The same, for an answer of raw bytes. */
function shellInvokeBytes(shell: ShellGlobal): InvokeBytesFn {
  return (command, ...args) =>
    shell.invoke(command, (args[0] ?? {}) as Record<string, unknown>, { bytes: true }) as Promise<Uint8Array>;
}

/** The same, for a value with bytes beside it that the program keeps. */
function shellInvokeWithBytes(shell: ShellGlobal): InvokeWithBytesFn {
  return (command, ...args) =>
    shell.invoke(command, (args[0] ?? {}) as Record<string, unknown>, { bytes: 'hold' }) as Promise<ValueWithBytes>;
}

/** The bridge for the host the page runs in. */
export function chooseBridge(win: Window | undefined): NativeBridge {
  const shell = shellGlobal(win);
  if (!shell) return new NeutralBridge();
  // The devbridge marks its pages with its test hooks beside the same global object.
  const devbridge = win !== undefined && Object.prototype.hasOwnProperty.call(win, '__QUILLORY_DEVBRIDGE__');
  return new CommandBridge(
    devbridge ? 'devbridge' : 'app-window',
    shellInvoke(shell),
    shellInvokeBytes(shell),
    shellInvokeWithBytes(shell),
  );
}

// Chosen once, when this module first loads (before any screen can call it).
let current: NativeBridge = chooseBridge(typeof window === 'undefined' ? undefined : window);

/** The page's bridge. */
export function nativeBridge(): NativeBridge {
  return current;
}

/** Replaces the page's bridge (unit tests); answers the one it replaced. */
export function installBridge(bridge: NativeBridge): NativeBridge {
  const previous = current;
  current = bridge;
  return previous;
}

/** Whether the page runs in the app window. */
export function isAppWindow(): boolean {
  return current.inAppWindow;
}

/** The shell's command-call function, or one that always fails outside the app window. */
export function getInvoke(): InvokeFn {
  return current.invoke;
}

// ---- what the screens call ------------------------------------------------------

export const initializeApp = () => current.initializeApp();
export const getDataDir = () => current.getDataDir();
export const openDataDir = () => current.openDataDir();
export const getPublicKey = () => current.getPublicKey();
export const checkBiometricAvailability = () => current.checkBiometricAvailability();
export const authenticateBiometric = (message: string) => current.authenticateBiometric(message);
