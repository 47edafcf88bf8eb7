import { afterEach, describe, expect, it, vi } from 'vitest';
import { chooseBridge, CommandBridge, installBridge, nativeBridge, NeutralBridge, type NativeBridge } from './bridge';
import type { InvokeBytesFn, InvokeFn } from './commands';
import type { ShellGlobal } from './shell';

/** The wrappers over a command call that answers with `reply`. */
function bridgeOver(reply: (command: string, args?: unknown) => unknown) {
  const invoke = vi.fn(async (command: string, args?: unknown) => reply(command, args));
  const invokeBytes = vi.fn(async (command: string, args?: unknown) => reply(command, args));
  return {
    bridge: new CommandBridge('app-window', invoke as unknown as InvokeFn, invokeBytes as unknown as InvokeBytesFn),
    invoke,
    invokeBytes,
  };
}

const page = installBridge(nativeBridge());
afterEach(() => {
  installBridge(page);
});

describe('choosing the bridge', () => {
  const shell = { invoke: async () => null } as unknown as ShellGlobal;
  it.each([
    ['a plain browser', {}, 'browser', false],
    ['a global object without a command call', { __QUILLORY__: {} }, 'browser', false],
    ['the app window', { __QUILLORY__: shell }, 'app-window', true],
    ['the devbridge', { __QUILLORY__: shell, __QUILLORY_DEVBRIDGE__: {} }, 'devbridge', true],
  ])('in %s', (_case, win, kind, inApp) => {
    const bridge = chooseBridge(win as unknown as Window);
    expect(bridge.kind).toBe(kind);
    expect(bridge.inAppWindow).toBe(inApp);
  });

  it('sends a call to the shell object with its arguments', async () => {
    const invoke = vi.fn(async () => 'path');
    const bridge = chooseBridge({ __QUILLORY__: { invoke } } as unknown as Window);
    expect(await bridge.getDataDir()).toBe('path');
    expect(invoke).toHaveBeenCalledWith('get_data_dir_cmd', {});
  });

  it('asks the shell object for raw bytes where a command answers bytes', async () => {
    const invoke = vi.fn(async () => new Uint8Array([4, 2]));
    const bridge = chooseBridge({ __QUILLORY__: { invoke } } as unknown as Window);
    expect(await bridge.invokeBytes('read_file_bytes_cmd', { fileId: 7 })).toEqual(new Uint8Array([4, 2]));
    expect(invoke).toHaveBeenCalledWith('read_file_bytes_cmd', { fileId: 7 }, { bytes: true });
  });
});

describe('the bridge outside the app window', () => {
  it('answers neutral values and calls nothing', async () => {
    const bridge: NativeBridge = new NeutralBridge();
    const body = vi.fn(async () => ['called']);
    expect(await bridge.run([], body)).toEqual([]);
    expect(body).not.toHaveBeenCalled();
    expect(await bridge.getPublicKey()).toBeNull();
    expect(await bridge.checkBiometricAvailability()).toBe(false);
    await expect(bridge.invoke('get_public_key')).rejects.toThrow(/not available/);
    await expect(bridge.invokeBytes('read_file_bytes_cmd', { fileId: 1 })).rejects.toThrow(/not available/);
  });
});

describe('the bridge in the app window', () => {
  it('runs a wrapper over its command calls', async () => {
    const { bridge, invoke } = bridgeOver(() => 'answer');
    expect(await bridge.run('neutral', async (calls) => String(await calls.invoke('get_data_dir_cmd')))).toBe('answer');
    expect(invoke).toHaveBeenCalledWith('get_data_dir_cmd');
  });

  it('issues one initialize_app for overlapping calls, and tries again after a failure', async () => {
    let answer: (value: unknown) => void = () => {};
    const invoke = vi.fn(() => new Promise((resolve) => (answer = resolve)));
    const bridge = new CommandBridge('app-window', invoke as unknown as InvokeFn, invoke as unknown as InvokeBytesFn);
    const both = Promise.all([bridge.initializeApp(), bridge.initializeApp()]);
    answer(null);
    await both;
    expect(invoke).toHaveBeenCalledTimes(1);
    await bridge.initializeApp();
    expect(invoke).toHaveBeenCalledTimes(1);

    const { bridge: failing, invoke: failingInvoke } = bridgeOver(() => Promise.reject('command initialize_app is not available yet'));
    await failing.initializeApp();
    await failing.initializeApp();
    expect(failingInvoke).toHaveBeenCalledTimes(2);
  });
});
