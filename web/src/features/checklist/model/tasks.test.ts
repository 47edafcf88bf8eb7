import { describe, expect, it } from 'vitest';
import { PRINT_SECTIONS } from '@/features/profile';
import {
  CHECKLIST_STORAGE_KEY,
  DEFAULT_TASKS,
  addChecklistTask,
  checklistProgress,
  loadChecklistTasks,
  mergeWithDefaults,
  saveChecklistTasks,
  startTarget,
  type ChecklistTask,
} from './tasks';

const custom = (id: string, title = id): ChecklistTask => ({
  id,
  title,
  description: '',
  category: 'Personal',
  completed: false,
  isCustom: true,
  createdAt: '2026-01-01T00:00:00.000Z',
  updatedAt: '2026-01-01T00:00:00.000Z',
});

describe('the stored checklist', () => {
  it.each([
    ['nothing stored', null],
    ['text that is not JSON', '[{"id":'],
    ['JSON that is not a list', '{"id":"will"}'],
  ])('reads as empty with %s', (_name, text) => {
    const storage = { getItem: (key: string) => (key === CHECKLIST_STORAGE_KEY ? text : null) };
    expect(loadChecklistTasks(storage)).toEqual([]);
  });

  it('passes a failed save on', () => {
    const full = {
      setItem: () => {
        throw new DOMException('quota', 'QuotaExceededError');
      },
    };
    expect(() => saveChecklistTasks(DEFAULT_TASKS, full)).toThrow('quota');
  });

  it('shows the fourteen built-in tasks in order, the stored ones in their place, then the custom tasks', () => {
    const will = { ...DEFAULT_TASKS.find((task) => task.id === 'will')!, completed: true };
    const stored = [custom('custom-2'), will, { ...custom('stray'), isCustom: false }, custom('custom-1')];
    const merged = mergeWithDefaults(stored);
    expect(merged).toHaveLength(16);
    expect(merged.slice(0, 14).map((task) => task.id)).toEqual(DEFAULT_TASKS.map((task) => task.id));
    expect(merged.find((task) => task.id === 'will')?.completed).toBe(true);
    expect(merged.slice(14).map((task) => task.id)).toEqual(['custom-2', 'custom-1']);
  });

  it('adds a custom task at the end, made now', () => {
    const now = new Date('2026-03-10T12:00:00Z');
    const list = addChecklistTask(DEFAULT_TASKS, { title: 'Call the bank', description: '', category: 'Financial' }, now);
    expect(list.at(-1)).toEqual({
      id: `custom-${now.getTime()}`,
      title: 'Call the bank',
      description: '',
      category: 'Financial',
      completed: false,
      isCustom: true,
      createdAt: '2026-03-10T12:00:00.000Z',
      updatedAt: '2026-03-10T12:00:00.000Z',
    });
    expect(checklistProgress(list)).toEqual({ done: 0, total: 15, percent: 0 });
    expect(checklistProgress([])).toEqual({ done: 0, total: 0, percent: 0 });
  });
});

describe('"Start"', () => {
  // Stored in "checklist_tasks" and its cloud copy: the targets stay as they always were.
  it('keeps the built-in targets as they are stored', () => {
    expect(DEFAULT_TASKS.map((task) => `${task.id} ${task.navigateTo}`)).toEqual([
      'personal-info information-profile/personal',
      'banking-info information-profile/digital-accounts',
      'properties information-profile/assets',
      'assets information-profile/assets',
      'debts information-profile/loans',
      'contacts information-profile/family',
      'insurance documents',
      'passwords information-profile/digital-accounts',
      'digital-assets information-profile/digital-accounts',
      'will documents',
      'poa documents',
      'funeral information-profile/personal',
      'medical-history information-profile/healthcare',
      'letter-intent documents',
    ]);
  });

  it.each([
    ['information-profile/personal', { view: 'information-profile', section: 'personal-info' }],
    ['information-profile/family', { view: 'information-profile', section: 'family-members' }],
    ['information-profile/loans', { view: 'information-profile', section: 'loans' }],
    ['information-profile/digital-accounts', { view: 'information-profile', section: 'digital-accounts' }],
    // A name that no section has as its part name goes on as it is (the editor opens a section of that id, else its first).
    ['information-profile/family-members', { view: 'information-profile', section: 'family-members' }],
    ['information-profile/foo', { view: 'information-profile', section: 'foo' }],
    ['information-profile', { view: 'information-profile' }],
    ['documents', { view: 'documents' }],
    ['no-such-view/personal', null],
  ])('on %s leads to %j', (navigateTo, target) => {
    expect(startTarget(navigateTo)).toEqual(target);
  });

  it('opens a section of the editor for every built-in task that names one', () => {
    const sections = new Set<string>(PRINT_SECTIONS.map((section) => section.id));
    for (const task of DEFAULT_TASKS) {
      const target = startTarget(task.navigateTo!);
      expect(target, task.id).not.toBeNull();
      if (task.navigateTo!.includes('/')) expect(sections.has(target!.section!), task.id).toBe(true);
    }
  });
});
