const UNITS = ['B', 'KB', 'MB', 'GB'] as const;

/**
 * A byte count as "0 B", "512 B", "1.5 KB", "12 MB"...: the largest unit
 * (up to GB) that the size reaches, with one decimal below 10 and none from
 * 10 on.
 */
export function formatFileSize(bytes: number): string {
  if (!Number.isFinite(bytes) || bytes <= 0) return '0 B';
  let unit = 0;
  while (unit < UNITS.length - 1 && bytes >= 1024 ** (unit + 1)) unit += 1;
  const value = bytes / 1024 ** unit;
  return `${value >= 10 ? value.toFixed(0) : value.toFixed(1)} ${UNITS[unit]}`;
}
