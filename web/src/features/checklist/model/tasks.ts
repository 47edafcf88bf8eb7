// The checklist's tasks: the fourteen built in, the person's own, and the
// list as the web view's local storage keeps it under "checklist_tasks".
import { PROFILE_SECTIONS, profileSection, type ProfileSection } from '@/features/profile-store';
import { viewIdOf, type ViewId } from '@/lib/homeNavigation';

export const CHECKLIST_STORAGE_KEY = 'checklist_tasks';

export const TASK_CATEGORIES = ['Personal', 'Financial', 'Legal', 'Digital', 'Health'] as const;
export type TaskCategory = (typeof TASK_CATEGORIES)[number];

export interface ChecklistTask {
  id: string;
  title: string;
  description: string;
  category: TaskCategory;
  completed: boolean;
  /** A view id, optionally followed by "/" and a part of the profile. */
  navigateTo?: string;
  isCustom: boolean;
  /** ISO 8601 */
  createdAt: string;
  updatedAt: string;
}

const CONTACTS = 'Set up your personal information and emergency contacts.';
const FINANCES = 'Document your financial accounts and policies.';
const LEGAL = "Organize legal documents and ensure they're accessible.";

/**
 * The target of a task that opens a section of the profile editor, as it is
 * stored: "information-profile/" and the section's checklist part name
 * ("information-profile/personal").
 */
function profileTarget(id: ProfileSection): string {
  return `information-profile/${profileSection(id)!.checklistPart}`;
}

type DefaultRow = [id: string, title: string, description: string, category: TaskCategory, navigateTo: string];

const DEFAULT_ROWS: readonly DefaultRow[] = [
  ['personal-info', 'Document Personal Information', CONTACTS, 'Personal', profileTarget('personal-info')],
  ['banking-info', 'Document Banking Information', FINANCES, 'Financial', profileTarget('digital-accounts')],
  ['properties', 'Document Properties Held', FINANCES, 'Financial', profileTarget('assets')],
  ['assets', 'Document Assets & Investments Held', FINANCES, 'Financial', profileTarget('assets')],
  ['debts', 'Document Debts and Liabilities', FINANCES, 'Financial', profileTarget('loans')],
  ['contacts', 'Document Important Contacts', CONTACTS, 'Personal', profileTarget('family-members')],
  ['insurance', 'Document Insurance Policies', FINANCES, 'Financial', 'documents'],
  ['passwords', 'Document Password Information', '', 'Digital', profileTarget('digital-accounts')],
  ['digital-assets', 'Document Digital Assets', '', 'Digital', profileTarget('digital-accounts')],
  ['will', 'Document Will & Testament', LEGAL, 'Legal', 'documents'],
  ['poa', 'Document Power of Attorney', LEGAL, 'Legal', 'documents'],
  ['funeral', 'Document Funeral Arrangements', CONTACTS, 'Personal', profileTarget('personal-info')],
  ['medical-history', 'Document Family Medical History', '', 'Health', profileTarget('healthcare')],
  ['letter-intent', 'Document Letter of Intent', LEGAL, 'Legal', 'documents'],
];

/** When this page was loaded: the time the built-in tasks carry until they are first saved. */
const PAGE_LOADED_AT = new Date(performance.timeOrigin).toISOString();

export const DEFAULT_TASKS: readonly ChecklistTask[] = DEFAULT_ROWS.map(([id, title, description, category, navigateTo]) => ({
  id,
  title,
  description,
  category,
  completed: false,
  navigateTo,
  isCustom: false,
  createdAt: PAGE_LOADED_AT,
  updatedAt: PAGE_LOADED_AT,
}));

const DEFAULT_IDS = new Set(DEFAULT_TASKS.map((task) => task.id));

function isRecord(value: unknown): value is Record<string, unknown> {
  return value !== null && typeof value === 'object' && !Array.isArray(value);
}

/** The stored list; an empty one when there is none or it cannot be read (logged). */
export function loadChecklistTasks(storage: Pick<Storage, 'getItem'> = window.localStorage): ChecklistTask[] {
  try {
    const text = storage.getItem(CHECKLIST_STORAGE_KEY);
    if (text === null) return [];
    const parsed: unknown = JSON.parse(text);
    if (!Array.isArray(parsed)) throw new Error('the stored checklist is not a list');
    return parsed.filter(isRecord) as unknown as ChecklistTask[];
  } catch (error) {
    console.error('The checklist could not be read:', error);
    return [];
  }
}

/** Writes the list; a failure (full or disabled storage) is logged and passed on. */
export function saveChecklistTasks(tasks: readonly ChecklistTask[], storage: Pick<Storage, 'setItem'> = window.localStorage): void {
  try {
    storage.setItem(CHECKLIST_STORAGE_KEY, JSON.stringify(tasks));
  } catch (error) {
    console.error('The checklist could not be saved:', error);
    throw error;
  }
}

export interface NewTaskFields {
  title: string;
  description: string;
  category: TaskCategory;
}

/** A task of the person's own, made now. */
export function customTask(fields: NewTaskFields, now: Date): ChecklistTask {
  const at = now.toISOString();
  return {
    id: `custom-${now.getTime()}`,
    title: fields.title,
    description: fields.description,
    category: fields.category,
    completed: false,
    isCustom: true,
    createdAt: at,
    updatedAt: at,
  };
}

/**
 * The list with a new custom task at its end. The view saves the result as
 * one write, so a failed save leaves the stored list as it was.
 */
export function addChecklistTask(tasks: readonly ChecklistTask[], fields: NewTaskFields, now: Date = new Date()): ChecklistTask[] {
  return [...tasks, customTask(fields, now)];
}

/**
 * The list the checklist shows for a stored one: each built-in task in its
 * order (the stored one with its id, else the default), then the stored
 * custom tasks in stored order. Stored tasks that are neither are dropped.
 */
export function mergeWithDefaults(stored: readonly ChecklistTask[]): ChecklistTask[] {
  const byId = new Map(stored.map((task) => [task.id, task]));
  const builtIn = DEFAULT_TASKS.map((task) => byId.get(task.id) ?? task);
  return [...builtIn, ...stored.filter((task) => task.isCustom === true && !DEFAULT_IDS.has(task.id))];
}

export interface ChecklistProgress {
  done: number;
  total: number;
  /** Whole per cent, 0 without tasks. */
  percent: number;
}

export function checklistProgress(tasks: readonly Pick<ChecklistTask, 'completed'>[]): ChecklistProgress {
  const total = tasks.length;
  const done = tasks.filter((task) => task.completed === true).length;
  return { done, total, percent: total === 0 ? 0 : Math.round((100 * done) / total) };
}

/** The editor's section a part name after the "/" of `navigateTo` names; a name no section has as it is. */
function editorSection(part: string): string {
  return PROFILE_SECTIONS.find((section) => section.checklistPart === part)?.id ?? part;
}

export interface StartTarget {
  view: ViewId;
  /** The part of the profile to open, when the target names one. */
  section?: string;
}

/**
 * Where "Start" leads: the view before the first "/", and for the profile
 * editor the part named after it (by the section's checklist part name,
 * mapped to the editor's own id); nowhere when the text names no view of
 * the home page.
 */
export function startTarget(navigateTo: string): StartTarget | null {
  const slash = navigateTo.indexOf('/');
  const view = viewIdOf(slash < 0 ? navigateTo : navigateTo.slice(0, slash));
  if (!view) return null;
  if (slash < 0) return { view };
  const part = navigateTo.slice(slash + 1);
  if (view !== 'information-profile' || part === '') return { view };
  return { view, section: editorSection(part) };
}
