export { ChecklistView, type ChecklistViewProps } from './components/ChecklistView';
export { checklistProgress, DEFAULT_TASKS, loadChecklistTasks, type ChecklistProgress, type ChecklistTask } from './model/tasks';
