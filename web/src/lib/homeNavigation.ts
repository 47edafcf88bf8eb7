// How a component deep inside a view of the home page shows another view:
// the home shell provides the function; a view can pass query keys along
// (the documents view reads `folderId` and `fileId` from the page's address).
//
// Views are named by `ViewId` only: the ids of the home page's view table
// (app/home/views.tsx holds one row for each, in this order).
import { createContext, useContext } from 'react';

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

/** The view a text names, or null when it names none (a stored target, say). */
export function viewIdOf(text: string): ViewId | null {
  return (VIEW_IDS as readonly string[]).includes(text) ? (text as ViewId) : null;
}

export type HomeQuery = Record<string, string>;

export type NavigateHome = (view: ViewId, query?: HomeQuery) => void;

export const HomeNavigationContext = createContext<NavigateHome | null>(null);

/** The home shell's navigation, or null outside the home page. */
export function useHomeNavigation(): NavigateHome | null {
  return useContext(HomeNavigationContext);
}
