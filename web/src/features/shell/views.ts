// The views of the home page, by id.
export const VIEW_IDS = [
  'dashboard',
  'checklist',
  'documents',
  'information-profile',
  'statement-of-assets',
  'sharing-access',
  'activity-history',
  'settings',
] as const;

export type ViewId = (typeof VIEW_IDS)[number];

export const DEFAULT_VIEW: ViewId = 'dashboard';

export type Navigate = (view: string) => void;

export function isViewId(value: string): value is ViewId {
  return (VIEW_IDS as readonly string[]).includes(value);
}
