import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { STORAGE_MODE_KEY } from '../model/storageMode';
import { StorageModeDialog } from './StorageModeDialog';
import { SyncConflictDialog } from './SyncConflictDialog';

afterEach(() => {
  cleanup();
  localStorage.clear();
});

describe('StorageModeDialog', () => {
  function open(currentMode: 'local' | 'cloud' | null) {
    const onOpenChange = vi.fn();
    const onModeSelected = vi.fn();
    render(<StorageModeDialog open onOpenChange={onOpenChange} onModeSelected={onModeSelected} currentMode={currentMode} />);
    return { onOpenChange, onModeSelected };
  }

  it('starts at the mode in use, and stores the choice when it is confirmed', () => {
    const { onOpenChange, onModeSelected } = open(null);
    expect((screen.getByRole('radio', { name: /Local Storage Only/ }) as HTMLInputElement).checked).toBe(true);
    fireEvent.click(screen.getByRole('radio', { name: /Cloud Storage \(Recommended\)/ }));
    fireEvent.click(screen.getByRole('button', { name: 'Enable Cloud Storage' }));
    expect(localStorage.getItem(STORAGE_MODE_KEY)).toBe('cloud');
    expect(onModeSelected).toHaveBeenCalledWith('cloud');
    expect(onOpenChange).toHaveBeenCalledWith(false);
  });

  it('changes nothing on Cancel', () => {
    const { onModeSelected } = open('cloud');
    fireEvent.click(screen.getByRole('radio', { name: /Local Storage Only/ }));
    expect(screen.getByRole('button', { name: 'Use Local Storage' })).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Cancel' }));
    expect(localStorage.getItem(STORAGE_MODE_KEY)).toBeNull();
    expect(onModeSelected).not.toHaveBeenCalled();
  });
});

describe('SyncConflictDialog', () => {
  const local = Date.parse('2024-05-01T10:00:00Z');
  const cloud = local + 90 * 60_000;

  it('marks the newer version, gives the difference, and closes only by a choice', () => {
    const onOpenChange = vi.fn();
    const onResolve = vi.fn();
    render(<SyncConflictDialog open onOpenChange={onOpenChange} localTime={local} cloudTime={cloud} localNewer={false} onResolve={onResolve} />);
    const cloudButton = screen.getByRole('button', { name: /Cloud Version/ });
    expect(cloudButton.textContent).toContain('Newer');
    expect(cloudButton.textContent).toContain('Stored in the cloud • Most recent');
    expect(screen.getByRole('button', { name: /Local Version/ }).textContent).not.toContain('Newer');
    expect(screen.getByText('Difference: 1 hour ago')).toBeTruthy();
    expect(screen.queryByRole('button', { name: 'Close' })).toBeNull();

    fireEvent.keyDown(screen.getByRole('dialog'), { key: 'Escape' });
    expect(screen.getByRole('dialog')).toBeTruthy();
    expect(onOpenChange).not.toHaveBeenCalled();

    fireEvent.click(cloudButton);
    fireEvent.click(screen.getByRole('button', { name: /Local Version/ }));
    expect(onResolve.mock.calls).toEqual([[false], [true]]);
  });
});
