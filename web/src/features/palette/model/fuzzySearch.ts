// Fuzzy search over the palette's items: weighted keys, a match threshold of
// 0.5 wherever the match lies, at least two matching characters, and a
// score cut at 0.7 (0 is exact, 1 no match).
import Fuse, { type IFuseOptions } from 'fuse.js';
import { useMemo } from 'react';
import type { PaletteItem } from './paletteItems';

export const EMPTY_QUERY_LIMIT = 20;
export const RESULT_LIMIT = 100;
export const SCORE_CUT = 0.7;

export const FUSE_OPTIONS: IFuseOptions<PaletteItem> = {
  keys: [
    { name: 'title', weight: 4 },
    { name: 'keywords', weight: 3 },
    { name: 'description', weight: 2 },
    { name: 'category', weight: 1 },
  ],
  threshold: 0.5,
  ignoreLocation: true,
  distance: 100,
  minMatchCharLength: 2,
  includeScore: true,
};

export function createSearch(items: readonly PaletteItem[]): (query: string) => PaletteItem[] {
  const fuse = new Fuse(items as PaletteItem[], FUSE_OPTIONS);
  return (query: string) => {
    const trimmed = query.trim();
    if (trimmed === '') return items.slice(0, EMPTY_QUERY_LIMIT);
    return fuse
      .search(trimmed)
      .filter((result) => (result.score ?? 1) < SCORE_CUT)
      .slice(0, RESULT_LIMIT)
      .map((result) => result.item);
  };
}

export function useFuzzySearch(items: readonly PaletteItem[], query: string): PaletteItem[] {
  const search = useMemo(() => createSearch(items), [items]);
  return useMemo(() => search(query), [search, query]);
}
