// The stored form of a date field: DD/MM/YYYY, and the readings of the
// older forms that the date control accepts.

export interface DateParts {
  day?: string;
  month?: string;
  year?: string;
}

function twoDigits(piece: string): string {
  return piece.padStart(2, '0').slice(-2);
}

function yearPiece(piece: string | undefined): string | undefined {
  return piece !== undefined && piece.length >= 2 ? piece.slice(0, 4) : undefined;
}

function part(piece: string | undefined): string | undefined {
  return piece ? twoDigits(piece) : undefined;
}

/**
 * The parts of a stored date text: "5/3/1980", "1980-03-05" and
 * "05-03-1980" all read as the fifth of March 1980. Anything else has no
 * parts. An empty position ("/03/") is a part not chosen.
 */
export function readDateText(text: string | null | undefined): DateParts {
  const trimmed = (text ?? '').trim();
  if (!trimmed) return {};
  const slashed = trimmed.split('/');
  if (slashed.length >= 2) {
    return { day: part(slashed[0]), month: part(slashed[1]), year: yearPiece(slashed[2]) };
  }
  const dashed = trimmed.split('-');
  if (dashed.length === 3) {
    const [first, second, third] = dashed;
    if (first.length === 4) return { day: part(third), month: part(second), year: yearPiece(first) };
    return { day: part(first), month: part(second), year: yearPiece(third) };
  }
  return {};
}

/**
 * The stored text of the chosen parts: DD/MM/YYYY for a whole date, DD/MM
 * for a day and month, the empty text for none. Any other choice keeps the
 * positions with empty pieces ("05//", "/03/1980", "//1980"), so that
 * reading it back gives the same parts.
 */
export function formatDateParts({ day, month, year }: DateParts): string {
  if (!day && !month && !year) return '';
  if (day && month && year) return `${day}/${month}/${year}`;
  if (day && month) return `${day}/${month}`;
  return `${day ?? ''}/${month ?? ''}/${year ?? ''}`;
}

export const MONTH_NAMES = [
  'January',
  'February',
  'March',
  'April',
  'May',
  'June',
  'July',
  'August',
  'September',
  'October',
  'November',
  'December',
];

export interface PickOption {
  value: string;
  label: string;
}

export const DAY_OPTIONS: readonly PickOption[] = Array.from({ length: 31 }, (_, i) => ({
  value: String(i + 1).padStart(2, '0'),
  label: String(i + 1),
}));

export const MONTH_OPTIONS: readonly PickOption[] = MONTH_NAMES.map((label, i) => ({
  value: String(i + 1).padStart(2, '0'),
  label,
}));

/** The years from the larger bound down to the smaller. */
export function yearOptions(minYear: number, maxYear: number): PickOption[] {
  const high = Math.max(minYear, maxYear);
  const low = Math.min(minYear, maxYear);
  const years: PickOption[] = [];
  for (let year = high; year >= low; year -= 1) years.push({ value: String(year), label: String(year) });
  return years;
}
