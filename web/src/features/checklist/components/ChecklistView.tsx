import { Filter, Plus, Trash2 } from 'lucide-react';
import { useCallback, useEffect, useRef, useState } from 'react';
import { toast } from 'sonner';
import { Badge } from '@/components/ui/badge';
import { Button } from '@/components/ui/button';
import { DropdownMenu, DropdownMenuContent, DropdownMenuItem, DropdownMenuSeparator, DropdownMenuTrigger } from '@/components/ui/dropdown-menu';
import { Spinner } from '@/components/ui/spinner';
import { useSyncStatus } from '@/features/sync-status';
import type { NavigateHome } from '@/lib/homeNavigation';
import { cn } from '@/lib/utils';
import {
  DEFAULT_TASKS,
  TASK_CATEGORIES,
  addChecklistTask,
  checklistProgress,
  loadChecklistTasks,
  mergeWithDefaults,
  saveChecklistTasks,
  startTarget,
  type ChecklistTask,
  type NewTaskFields,
  type TaskCategory,
} from '../model/tasks';
import { CreateTaskDialog } from './CreateTaskDialog';
import { useChecklistCloudCopy } from './useChecklistCloudCopy';

export interface ChecklistViewProps {
  navigate: NavigateHome;
}

/** The list to show when the view opens: the stored one with the built-in tasks, or the built-in tasks saved. */
function openingList(): ChecklistTask[] {
  const stored = loadChecklistTasks();
  if (stored.length > 0) return mergeWithDefaults(stored);
  const defaults = [...DEFAULT_TASKS];
  try {
    saveChecklistTasks(defaults);
  } catch {
    // shown all the same; the first change tries to save again
  }
  return defaults;
}

/** The view checklist: the built-in and the person's own tasks, kept in local storage with a cloud copy in cloud mode. */
export function ChecklistView({ navigate }: ChecklistViewProps) {
  const [tasks, setTasks] = useState<ChecklistTask[] | null>(null);
  const current = useRef<ChecklistTask[]>([]);
  const [filter, setFilter] = useState<TaskCategory | null>(null);
  const [creating, setCreating] = useState(false);
  const { setSavingLocal } = useSyncStatus();
  const afterSave = useChecklistCloudCopy();

  useEffect(() => {
    const list = openingList();
    current.current = list;
    // Read once the view is on screen, not while it renders: the first
    // opening also saves the built-in tasks.
    // eslint-disable-next-line react-hooks/set-state-in-effect -- one read at mount
    setTasks(list);
  }, []);

  const show = (list: ChecklistTask[]) => {
    current.current = list;
    setTasks(list);
  };

  /** Saves the list (throws when it cannot be saved) and, in cloud mode, schedules its cloud copy. */
  const persist = useCallback(
    (list: ChecklistTask[]) => {
      setSavingLocal(true);
      try {
        saveChecklistTasks(list);
      } finally {
        setSavingLocal(false);
      }
      afterSave();
    },
    [setSavingLocal, afterSave],
  );

  const toggle = (id: string) => {
    const task = current.current.find((candidate) => candidate.id === id);
    if (!task) return;
    const completed = !task.completed;
    const next = current.current.map((candidate) =>
      candidate.id === id ? { ...candidate, completed, updatedAt: new Date().toISOString() } : candidate,
    );
    show(next);
    try {
      persist(next);
      toast.success(completed ? 'Task marked as complete' : 'Task marked as incomplete');
    } catch {
      toast.error('Failed to update task. Please try again.');
      show(current.current.map((candidate) => (candidate.id === id ? { ...candidate, completed: !completed } : candidate)));
    }
  };

  const create = async (fields: NewTaskFields): Promise<boolean> => {
    const next = addChecklistTask(current.current, fields);
    try {
      persist(next);
    } catch {
      toast.error('Failed to create task. Please try again.');
      return false;
    }
    show(next);
    setCreating(false);
    toast.success('Task created successfully!');
    return true;
  };

  const remove = (id: string) => {
    const next = current.current.filter((task) => task.id !== id);
    try {
      persist(next);
    } catch {
      toast.error('Failed to delete task. Please try again.');
      return;
    }
    show(next);
    toast.success('Task deleted successfully');
  };

  const confirmRemove = (task: ChecklistTask) => {
    toast('Delete this task?', {
      description: 'This action cannot be undone.',
      action: { label: 'Delete', onClick: () => remove(task.id) },
      cancel: { label: 'Cancel', onClick: () => {} },
    });
  };

  const start = (navigateTo: string) => {
    const target = startTarget(navigateTo);
    if (!target) return;
    navigate(target.view, target.section ? { section: target.section } : undefined);
  };

  if (tasks === null) {
    return (
      <div className="flex h-full items-center justify-center" role="status" aria-label="Loading the checklist">
        <Spinner className="h-6 w-6" />
      </div>
    );
  }

  const progress = checklistProgress(tasks);
  const shown = filter === null ? tasks : tasks.filter((task) => task.category === filter);
  const choose = (category: TaskCategory | null) => setFilter((chosen) => (category === chosen ? null : category));

  return (
    <section aria-label="Checklist" className="flex flex-col gap-6 p-6">
      <header className="flex flex-wrap items-end justify-between gap-4">
        <div className="flex flex-col gap-1">
          <h1 className="text-2xl font-semibold">Checklist</h1>
          <p className="text-sm text-muted-foreground" data-testid="checklist-progress">
            {`${progress.done} of ${progress.total} completed (${progress.percent}%)`}
          </p>
        </div>
        <div className="flex items-center gap-2">
          <DropdownMenu>
            <DropdownMenuTrigger asChild>
              <Button variant="outline" aria-label={`Filter by category: ${filter ?? 'All'}`}>
                <Filter className="h-4 w-4" aria-hidden />
                {filter ?? 'All'}
              </Button>
            </DropdownMenuTrigger>
            <DropdownMenuContent align="end">
              <DropdownMenuItem onSelect={() => setFilter(null)}>All Tasks</DropdownMenuItem>
              <DropdownMenuSeparator />
              {TASK_CATEGORIES.map((category) => (
                <DropdownMenuItem key={category} onSelect={() => choose(category)} aria-checked={filter === category} role="menuitemcheckbox">
                  {category}
                </DropdownMenuItem>
              ))}
            </DropdownMenuContent>
          </DropdownMenu>
          <Button onClick={() => setCreating(true)}>
            <Plus className="h-4 w-4" aria-hidden />
            Create
          </Button>
        </div>
      </header>

      <div className="overflow-x-auto rounded-xl border bg-card">
        <table className="w-full text-sm">
          <thead className="border-b text-left text-muted-foreground">
            <tr>
              <th scope="col" className="w-12 p-3">
                <span className="sr-only">Done</span>
              </th>
              <th scope="col" className="p-3 font-medium">
                Task
              </th>
              <th scope="col" className="p-3 font-medium">
                Category
              </th>
              <th scope="col" className="p-3 font-medium">
                Action
              </th>
            </tr>
          </thead>
          <tbody>
            {shown.map((task) => (
              <tr key={task.id} className={cn('border-b last:border-0', task.completed && 'opacity-60')} data-task={task.id}>
                <td className="p-3 align-top">
                  <input
                    type="checkbox"
                    className="h-4 w-4 accent-primary"
                    checked={task.completed === true}
                    onChange={() => toggle(task.id)}
                    aria-label={`Completed: ${task.title}`}
                  />
                </td>
                <td className="p-3 align-top">
                  <div className={cn('font-medium', task.completed && 'line-through')}>{task.title}</div>
                  {task.description && <div className="text-muted-foreground">{task.description}</div>}
                </td>
                <td className="p-3 align-top">
                  <Badge>{task.category}</Badge>
                </td>
                <td className="p-3 align-top">
                  <div className="flex items-center gap-2">
                    {task.navigateTo && (
                      <Button size="sm" variant="outline" onClick={() => start(task.navigateTo!)} aria-label={`Start: ${task.title}`}>
                        Start
                      </Button>
                    )}
                    {task.isCustom && (
                      <Button size="icon" variant="ghost" onClick={() => confirmRemove(task)} aria-label={`Delete task: ${task.title}`}>
                        <Trash2 className="h-4 w-4 text-destructive" aria-hidden />
                      </Button>
                    )}
                  </div>
                </td>
              </tr>
            ))}
          </tbody>
        </table>
      </div>

      <CreateTaskDialog open={creating} onOpenChange={setCreating} onCreate={create} />
    </section>
  );
}
