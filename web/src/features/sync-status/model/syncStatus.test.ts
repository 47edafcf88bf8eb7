import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { SyncStatusMachine, type SyncStatusState } from './syncStatus';

describe('save-and-sync status', () => {
  let seen: SyncStatusState[];
  let machine: SyncStatusMachine;
  beforeEach(() => {
    vi.useFakeTimers();
    seen = [];
    machine = new SyncStatusMachine((state) => seen.push(state));
  });
  afterEach(() => vi.useRealTimers());

  it('shows "Saving" for 1,000 ms after a save ends', () => {
    machine.setSavingLocal(true);
    expect(machine.current.displaySaving).toBe(true);
    machine.setSavingLocal(false);
    vi.advanceTimersByTime(999);
    expect(machine.current.displaySaving).toBe(true);
    vi.advanceTimersByTime(1);
    expect(machine.current.displaySaving).toBe(false);
  });

  it('keeps "Saving" on without a gap for two saves 600 ms apart', () => {
    machine.setSavingLocal(true);
    machine.setSavingLocal(false);
    vi.advanceTimersByTime(600);
    machine.setSavingLocal(true);
    vi.advanceTimersByTime(300);
    machine.setSavingLocal(false);
    vi.advanceTimersByTime(800);
    expect(seen.every((state) => state.displaySaving)).toBe(true);
    vi.advanceTimersByTime(200);
    expect(machine.current.displaySaving).toBe(false);
  });

  it('remembers that a cloud copy was ever made', () => {
    expect(machine.current.hasEverSynced).toBe(false);
    machine.setLastCloudSync(null);
    expect(machine.current.hasEverSynced).toBe(false);
    const at = new Date('2026-01-02T03:04:05Z');
    machine.setLastCloudSync(at);
    machine.setLastCloudSync(null);
    expect(machine.current).toMatchObject({ hasEverSynced: true, lastCloudSyncAt: null });
  });

  it('cancels its timer when disposed', () => {
    machine.setSavingLocal(true);
    machine.setSavingLocal(false);
    machine.dispose();
    vi.advanceTimersByTime(5000);
    expect(machine.current.displaySaving).toBe(true);
  });
});
