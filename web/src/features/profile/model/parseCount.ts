/**
 * A stored count as a whole number: a finite number gives itself; a text
 * gives the number of its leading decimal digits (an optional sign, then
 * digits: "2.7" gives 2, "3 items" gives 3); anything else gives `fallback`.
 */
export function parseCount(value: unknown, fallback = 0): number {
  if (value === null || value === undefined) return fallback;
  if (typeof value === 'number') return Number.isFinite(value) ? value : fallback;
  if (typeof value === 'string') {
    const match = /^\s*([+-]?\d+)/.exec(value);
    if (!match) return fallback;
    const parsed = Number.parseInt(match[1], 10);
    return Number.isFinite(parsed) ? parsed : fallback;
  }
  const numeric = Number(value);
  return Number.isFinite(numeric) ? numeric : fallback;
}
