import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { STORAGE_MODE_KEY } from '@/features/cloud-copy';
import { SyncStatusProvider } from '@/features/sync-status';
import { uploadChecklistCopy } from '../api/cloudCopy';
import { CHECKLIST_STORAGE_KEY, type ChecklistTask } from '../model/tasks';
import { ChecklistView } from './ChecklistView';

// The view against the real local storage, a stand-in for the toasts that
// keeps their actions, and a recorded cloud upload.

interface Shown {
  kind: string;
  title: string;
  action?: { label: string; onClick(): void };
}
const toasts = vi.hoisted(() => [] as Shown[]);
vi.mock('sonner', () => {
  const record = (kind: string) => (title: string, options?: { action?: Shown['action'] }) => toasts.push({ kind, title, action: options?.action });
  return { toast: Object.assign(record('plain'), { success: record('success'), error: record('error') }) };
});
vi.mock('../api/cloudCopy', () => ({ uploadChecklistCopy: vi.fn(async () => true) }));
const uploads = vi.mocked(uploadChecklistCopy);

const stored = (): ChecklistTask[] => JSON.parse(localStorage.getItem(CHECKLIST_STORAGE_KEY) ?? 'null');
const progress = () => screen.getByTestId('checklist-progress').textContent;
const box = (title: string) => screen.getByRole('checkbox', { name: `Completed: ${title}` }) as HTMLInputElement;

function open(navigate = vi.fn()) {
  const view = render(
    <SyncStatusProvider>
      <ChecklistView navigate={navigate} />
    </SyncStatusProvider>,
  );
  return { view, navigate };
}

beforeEach(() => {
  toasts.length = 0;
  uploads.mockClear();
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.restoreAllMocks();
  localStorage.clear();
});

describe('ChecklistView', () => {
  it('saves the built-in tasks on the first opening and keeps a completed task', () => {
    open();
    expect(progress()).toBe('0 of 14 completed (0%)');
    expect(stored()).toHaveLength(14);

    fireEvent.click(box('Document Will & Testament'));
    expect(progress()).toBe('1 of 14 completed (7%)');
    expect(stored().find((task) => task.id === 'will')?.completed).toBe(true);
    expect(toasts).toEqual([{ kind: 'success', title: 'Task marked as complete' }]);
  });

  it('puts a change that cannot be saved back, and says so', () => {
    open();
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new DOMException('quota', 'QuotaExceededError');
    });
    fireEvent.click(box('Document Power of Attorney'));
    expect(box('Document Power of Attorney').checked).toBe(false);
    expect(progress()).toBe('0 of 14 completed (0%)');
    expect(toasts).toEqual([{ kind: 'error', title: 'Failed to update task. Please try again.' }]);
  });

  it('creates a custom task from the dialog and deletes it after the toast asks', () => {
    open();
    fireEvent.click(screen.getByRole('button', { name: 'Create' }));
    const dialog = within(screen.getByRole('dialog', { name: 'Create New Task' }));
    const submit = dialog.getByRole('button', { name: 'Create Task' }) as HTMLButtonElement;
    fireEvent.change(dialog.getByLabelText('Task Title'), { target: { value: '   ' } });
    expect(submit.disabled).toBe(true);
    fireEvent.change(dialog.getByLabelText('Task Title'), { target: { value: 'Photograph the jewellery' } });
    fireEvent.change(dialog.getByLabelText('Category'), { target: { value: 'Legal' } });
    fireEvent.click(submit);

    return vi.waitFor(() => {
      expect(screen.queryByRole('dialog')).toBeNull();
      const last = stored().at(-1)!;
      expect(last).toMatchObject({ title: 'Photograph the jewellery', category: 'Legal', isCustom: true, completed: false });
      expect(progress()).toBe('0 of 15 completed (0%)');
      expect(toasts.at(-1)).toMatchObject({ kind: 'success', title: 'Task created successfully!' });

      fireEvent.click(screen.getByRole('button', { name: 'Delete task: Photograph the jewellery' }));
      const ask = toasts.at(-1)!;
      expect(ask.title).toBe('Delete this task?');
      act(() => ask.action!.onClick());
      expect(stored()).toHaveLength(14);
      expect(screen.queryByText('Photograph the jewellery')).toBeNull();
      expect(toasts.at(-1)).toMatchObject({ kind: 'success', title: 'Task deleted successfully' });
    });
  });

  it('offers no delete button on the built-in tasks, and "Start" opens the part named', () => {
    const { navigate } = open();
    expect(screen.queryAllByRole('button', { name: /^Delete task/ })).toEqual([]);
    fireEvent.click(screen.getByRole('button', { name: 'Start: Document Personal Information' }));
    expect(navigate).toHaveBeenLastCalledWith('information-profile', { section: 'personal-info' });
    fireEvent.click(screen.getByRole('button', { name: 'Start: Document Insurance Policies' }));
    expect(navigate).toHaveBeenLastCalledWith('documents', undefined);
  });

  it('filters by a category, and the same category again shows all', async () => {
    open();
    const filter = () => screen.getByRole('button', { name: /^Filter by category/ });
    const choose = async (name: string) => {
      fireEvent.keyDown(filter(), { key: 'Enter' });
      fireEvent.click(await screen.findByRole('menuitemcheckbox', { name }));
    };
    await choose('Legal');
    expect(screen.getAllByRole('checkbox')).toHaveLength(3);
    expect(filter().textContent).toBe('Legal');
    await choose('Legal');
    expect(screen.getAllByRole('checkbox')).toHaveLength(14);
    expect(filter().textContent).toBe('All');
  });

  describe('in cloud mode', () => {
    beforeEach(() => {
      localStorage.setItem(STORAGE_MODE_KEY, 'cloud');
      vi.useFakeTimers();
    });

    it('uploads two quick changes once, with the list after the second', async () => {
      open();
      fireEvent.click(box('Document Will & Testament'));
      await act(() => vi.advanceTimersByTimeAsync(2_000));
      fireEvent.click(box('Document Power of Attorney'));
      await act(() => vi.advanceTimersByTimeAsync(2_999));
      expect(uploads).not.toHaveBeenCalled();
      await act(() => vi.advanceTimersByTimeAsync(1));
      expect(uploads).toHaveBeenCalledTimes(1);
      const sent = uploads.mock.calls[0][0];
      expect(sent.filter((task) => task.completed).map((task) => task.id)).toEqual(['will', 'poa']);
      await act(() => vi.advanceTimersByTimeAsync(120_000));
      expect(uploads).toHaveBeenCalledTimes(1);
    });

    it('forgets the waiting upload when the view closes', async () => {
      const { view } = open();
      fireEvent.click(box('Document Will & Testament'));
      view.unmount();
      await act(() => vi.advanceTimersByTimeAsync(60_000));
      expect(uploads).not.toHaveBeenCalled();
    });

    it('retries a failed upload, and the online event sends a waiting one at once', async () => {
      uploads.mockResolvedValueOnce(false);
      const online = vi.spyOn(navigator, 'onLine', 'get').mockReturnValue(true);
      open();
      fireEvent.click(box('Document Will & Testament'));
      await act(() => vi.advanceTimersByTimeAsync(3_000));
      expect(uploads).toHaveBeenCalledTimes(1);
      online.mockReturnValue(false);
      await act(() => vi.advanceTimersByTimeAsync(30_000));
      expect(uploads).toHaveBeenCalledTimes(1);
      online.mockReturnValue(true);
      await act(async () => {
        window.dispatchEvent(new Event('online'));
        await vi.advanceTimersByTimeAsync(0);
      });
      expect(uploads).toHaveBeenCalledTimes(2);
    });
  });

  it('uploads nothing in local mode', async () => {
    vi.useFakeTimers();
    open();
    fireEvent.click(box('Document Will & Testament'));
    await act(() => vi.advanceTimersByTimeAsync(60_000));
    expect(uploads).not.toHaveBeenCalled();
  });
});
