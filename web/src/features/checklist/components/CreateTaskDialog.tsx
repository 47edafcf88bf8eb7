import { useState, type FormEvent } from 'react';
import { Button } from '@/components/ui/button';
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from '@/components/ui/dialog';
import { Input, Label } from '@/components/ui/input';
import { TASK_CATEGORIES, type NewTaskFields, type TaskCategory } from '../model/tasks';

const FIELD_CLASS =
  'flex w-full rounded-md border bg-card px-3 py-2 text-sm placeholder:text-muted-foreground focus-visible:outline-none focus-visible:ring-2 focus-visible:ring-ring';

export interface CreateTaskDialogProps {
  open: boolean;
  onOpenChange(open: boolean): void;
  /** Creates the task; answers whether it was kept (the fields are cleared only then). */
  onCreate(fields: NewTaskFields): Promise<boolean>;
}

/** "Create New Task": what is typed stays in the dialog until a task is made of it. */
export function CreateTaskDialog({ open, onOpenChange, onCreate }: CreateTaskDialogProps) {
  const [title, setTitle] = useState('');
  const [description, setDescription] = useState('');
  const [category, setCategory] = useState<TaskCategory>('Personal');
  const [busy, setBusy] = useState(false);
  const blank = title.trim() === '';

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (busy || blank) return;
    setBusy(true);
    try {
      if (await onCreate({ title: title.trim(), description: description.trim(), category })) {
        setTitle('');
        setDescription('');
        setCategory('Personal');
      }
    } finally {
      setBusy(false);
    }
  };

  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent>
        <form className="grid gap-4" onSubmit={(event) => void submit(event)}>
          <DialogHeader>
            <DialogTitle>Create New Task</DialogTitle>
            <DialogDescription>Add a custom task to your checklist</DialogDescription>
          </DialogHeader>
          <div className="grid gap-2">
            <Label htmlFor="task-title">Task Title</Label>
            <Input id="task-title" placeholder="Enter task title" value={title} onChange={(event) => setTitle(event.target.value)} />
          </div>
          <div className="grid gap-2">
            <Label htmlFor="task-description">Description (Optional)</Label>
            <textarea
              id="task-description"
              rows={3}
              placeholder="Enter task description"
              value={description}
              onChange={(event) => setDescription(event.target.value)}
              className={FIELD_CLASS}
            />
          </div>
          <div className="grid gap-2">
            <Label htmlFor="task-category">Category</Label>
            <select
              id="task-category"
              value={category}
              onChange={(event) => setCategory(event.target.value as TaskCategory)}
              className={`${FIELD_CLASS} h-10`}
            >
              {TASK_CATEGORIES.map((name) => (
                <option key={name} value={name}>
                  {name}
                </option>
              ))}
            </select>
          </div>
          <DialogFooter>
            <Button variant="outline" onClick={() => onOpenChange(false)}>
              Cancel
            </Button>
            <Button type="submit" disabled={busy || blank}>
              {busy ? 'Creating...' : 'Create Task'}
            </Button>
          </DialogFooter>
        </form>
      </DialogContent>
    </Dialog>
  );
}
