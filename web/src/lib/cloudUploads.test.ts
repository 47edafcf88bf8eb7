import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { CloudUploads, retryDelayMs, type CloudUploadDeps } from './cloudUploads';

// The uploads with fake timers: what is attempted when, in each mode.

let cloudMode: boolean;
let online: boolean;
let answers: (boolean | Error)[];
let attempts: number[];
let events: string[];
let uploads: CloudUploads;
let start: number;

function make(deps: Partial<CloudUploadDeps> = {}) {
  return new CloudUploads(
    {
      delayMs: 5_000,
      isCloudMode: () => cloudMode,
      isOnline: () => online,
      inAppWindow: () => true,
      upload: async () => {
        attempts.push(Date.now() - start);
        const answer = answers.shift() ?? true;
        if (answer instanceof Error) throw answer;
        return answer;
      },
      now: () => Date.now(),
      ...deps,
    },
    { syncing: (on) => events.push(on ? 'syncing' : 'idle'), synced: () => events.push('synced') },
  );
}

beforeEach(() => {
  vi.useFakeTimers();
  start = Date.now();
  cloudMode = true;
  online = true;
  answers = [];
  attempts = [];
  events = [];
  uploads = make();
});

afterEach(() => {
  vi.useRealTimers();
});

describe('cloud uploads in cloud mode', () => {
  it('uploads once, 5 s after the last of several saves', async () => {
    uploads.afterSave();
    await vi.advanceTimersByTimeAsync(3_000);
    uploads.afterSave();
    await vi.advanceTimersByTimeAsync(4_999);
    expect(attempts).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(attempts).toEqual([8_000]);
    expect(events).toEqual(['syncing', 'idle', 'synced']);
    expect(uploads.pending).toBe(false);
  });

  it('retries after 2, 4, 8, 16, 32 s and then every 60 s until an upload succeeds, a thrown failure included', async () => {
    answers = [false, new Error('network'), false, false, false, false, false, true];
    uploads.afterSave();
    await vi.advanceTimersByTimeAsync(5_000 + 2_000 + 4_000 + 8_000 + 16_000 + 32_000 + 60_000 + 60_000);
    const gaps = attempts.slice(1).map((at, i) => (at - attempts[i]) / 1000);
    expect(gaps).toEqual([2, 4, 8, 16, 32, 60, 60]);
    expect(uploads.pending).toBe(false);
    await vi.advanceTimersByTimeAsync(600_000);
    expect(attempts).toHaveLength(8);
    expect([0, 1, 2, 5, 6, 10].map(retryDelayMs)).toEqual([2_000, 4_000, 8_000, 60_000, 60_000, 60_000]);
  });

  it('tries nothing while offline, and uploads when the online event comes', async () => {
    answers = [false];
    uploads.afterSave();
    await vi.advanceTimersByTimeAsync(5_000);
    expect(attempts).toEqual([5_000]);
    online = false;
    uploads.offline();
    await vi.advanceTimersByTimeAsync(300_000);
    expect(attempts).toEqual([5_000]);
    expect(uploads.pending).toBe(true);

    online = true;
    uploads.online();
    await vi.advanceTimersByTimeAsync(0);
    expect(attempts).toEqual([5_000, 305_000]);
    expect(uploads.pending).toBe(false);
    uploads.online();
    await vi.advanceTimersByTimeAsync(0);
    expect(attempts).toHaveLength(2);
  });

  it('uploads a save made while an upload was on its way', async () => {
    let release: (ok: boolean) => void = () => {};
    const slow = make({
      upload: () => {
        attempts.push(Date.now() - start);
        return new Promise<boolean>((resolve) => (release = resolve));
      },
    });
    slow.afterSave();
    await vi.advanceTimersByTimeAsync(5_000);
    slow.afterSave();
    release(true);
    await vi.advanceTimersByTimeAsync(0);
    expect(slow.pending).toBe(true);
    await vi.advanceTimersByTimeAsync(5_000);
    release(true);
    await vi.advanceTimersByTimeAsync(0);
    expect(attempts).toEqual([5_000, 10_000]);
    expect(slow.pending).toBe(false);
  });

  it('runs one upload at a time: an attempt due meanwhile waits, then goes in place of the older one\'s retry', async () => {
    const releases: ((ok: boolean) => void)[] = [];
    let running = 0;
    let most = 0;
    const slow = make({
      upload: () => {
        attempts.push(Date.now() - start);
        running += 1;
        most = Math.max(most, running);
        return new Promise<boolean>((resolve) =>
          releases.push((ok) => {
            running -= 1;
            resolve(ok);
          }),
        );
      },
    });
    slow.afterSave();
    await vi.advanceTimersByTimeAsync(5_000);
    slow.afterSave();
    await vi.advanceTimersByTimeAsync(30_000);
    expect(attempts).toEqual([5_000]);
    releases[0](false);
    await vi.advanceTimersByTimeAsync(0);
    expect(attempts).toEqual([5_000, 35_000]);
    releases[1](true);
    await vi.advanceTimersByTimeAsync(600_000);
    expect(attempts).toHaveLength(2);
    expect(most).toBe(1);
    expect(slow.pending).toBe(false);
  });

  it('keeps one retry waiting however many attempts failed: a new attempt takes the place of the waiting retry', async () => {
    answers = Array<boolean>(20).fill(false);
    uploads.afterSave();
    await vi.advanceTimersByTimeAsync(5_500);
    uploads.afterSave();
    // 7,000: the retry of the first attempt, due again at 11,000; 10,500: the second save's attempt.
    await vi.advanceTimersByTimeAsync(7_000);
    expect(attempts).toEqual([5_000, 7_000, 10_500, 12_500]);
    expect(vi.getTimerCount()).toBe(1);
  });

  it('cancel drops the upload waiting for its delay, while a scheduled retry still runs and carries the later save', async () => {
    uploads.afterSave();
    uploads.cancel();
    await vi.advanceTimersByTimeAsync(60_000);
    expect(attempts).toEqual([]);

    answers = [false, true];
    uploads.afterSave();
    await vi.advanceTimersByTimeAsync(5_000);
    uploads.afterSave();
    uploads.cancel();
    await vi.advanceTimersByTimeAsync(2_000);
    expect(attempts).toEqual([65_000, 67_000]);
    expect(uploads.pending).toBe(false);
  });

  it('arms no timer and asks nothing of the service in local mode', async () => {
    cloudMode = false;
    uploads.afterSave();
    uploads.online();
    expect(vi.getTimerCount()).toBe(0);
    await vi.advanceTimersByTimeAsync(120_000);
    expect(attempts).toEqual([]);
    expect(events).toEqual([]);
  });

  it('makes no attempt outside the app window', async () => {
    const outside = make({ inAppWindow: () => false });
    outside.afterSave();
    await vi.advanceTimersByTimeAsync(120_000);
    expect(attempts).toEqual([]);
  });
});
