// How a component deep inside a view of the home page shows another view:
// the home shell provides the function; a view can pass query keys along
// (the documents view reads `folderId` and `fileId` from the page's address).
import { createContext, useContext } from 'react';

export type HomeQuery = Record<string, string>;

export type NavigateHome = (view: string, query?: HomeQuery) => void;

export const HomeNavigationContext = createContext<NavigateHome | null>(null);

/** The home shell's navigation, or null outside the home page. */
export function useHomeNavigation(): NavigateHome | null {
  return useContext(HomeNavigationContext);
}
