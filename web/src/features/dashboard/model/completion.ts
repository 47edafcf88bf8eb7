// How far the Information Profile and the checklist are filled in: each
// category counts the filled profile keys under its prefixes, up to what
// it expects; the profile's figure weighs the categories by what they
// expect, and the overall figure weighs the checklist by its task count.
import type { ChecklistProgress } from '@/features/checklist';

export interface ProgressCategory {
  id: string;
  prefixes: readonly string[];
  expected: number;
}

export const PROGRESS_CATEGORIES: readonly ProgressCategory[] = [
  { id: 'personal', prefixes: ['personal.', 'contact.'], expected: 8 },
  { id: 'family', prefixes: ['family.'], expected: 3 },
  { id: 'advisors', prefixes: ['advisors.'], expected: 3 },
  { id: 'assets', prefixes: ['assets.'], expected: 5 },
  { id: 'loans', prefixes: ['loans.'], expected: 3 },
  { id: 'digital', prefixes: ['digital.'], expected: 5 },
  { id: 'healthcare', prefixes: ['healthcare.', 'medical.'], expected: 5 },
  { id: 'final', prefixes: ['finalWishes.'], expected: 5 },
];

/** What the profile is expected to hold in all: 37. */
export const EXPECTED_TOTAL = PROGRESS_CATEGORIES.reduce((sum, category) => sum + category.expected, 0);

/** Whether a stored value counts as filled in. */
export function isFilled(value: unknown): boolean {
  if (value === null || value === undefined) return false;
  if (typeof value === 'string') return value.trim() !== '';
  if (typeof value === 'boolean') return value;
  if (typeof value === 'number') return !Number.isNaN(value) && value !== 0;
  if (Array.isArray(value)) return value.length > 0 && value.some(isFilled);
  if (typeof value === 'object') {
    const values = Object.values(value);
    return values.length > 0 && values.some(isFilled);
  }
  return false;
}

export interface CategoryProgress {
  id: string;
  /** Filled keys counted, at most the expected number. */
  counted: number;
  expected: number;
  percent: number;
}

export function categoryProgress(profile: Readonly<Record<string, unknown>>): CategoryProgress[] {
  // One pass over the keys (a full profile holds thousands); a category
  // that has counted what it expects looks at no more of its values.
  const counted = PROGRESS_CATEGORIES.map(() => 0);
  for (const key in profile) {
    PROGRESS_CATEGORIES.forEach(({ prefixes, expected }, index) => {
      if (counted[index] < expected && prefixes.some((prefix) => key.startsWith(prefix)) && isFilled(profile[key])) counted[index] += 1;
    });
  }
  return PROGRESS_CATEGORIES.map(({ id, expected }, index) => ({
    id,
    counted: counted[index],
    expected,
    percent: Math.round((100 * counted[index]) / expected),
  }));
}

/** The Information Profile's completion in whole per cent. */
export function profileCompletion(profile: Readonly<Record<string, unknown>>): number {
  const categories = categoryProgress(profile);
  const weighted = categories.reduce((sum, category) => sum + category.percent * category.expected, 0);
  return Math.round(weighted / EXPECTED_TOTAL);
}

/** Profile and checklist together; the checklist counts only when it has tasks. */
export function overallCompletion(profilePercent: number, checklist: ChecklistProgress): number {
  if (checklist.total === 0) return profilePercent;
  return Math.round((profilePercent * EXPECTED_TOTAL + checklist.percent * checklist.total) / (EXPECTED_TOTAL + checklist.total));
}
