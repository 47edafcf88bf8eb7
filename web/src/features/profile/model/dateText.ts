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

function isLeapYear(year: number): boolean {
  return (year % 4 === 0 && year % 100 !== 0) || year % 400 === 0;
}

/**
 * The days of a month: 31 while no month is chosen, and for February 29
 * while no year is chosen (or 28 in a year that is not a leap year).
 */
export function daysInMonth(month: string | undefined, year: string | undefined): number {
  const m = Number(month);
  if (!Number.isInteger(m) || m < 1 || m > 12) return 31;
  if (m === 2) {
    const y = Number(year);
    return year !== undefined && /^\d{4}$/.test(year) && !isLeapYear(y) ? 28 : 29;
  }
  return [4, 6, 9, 11].includes(m) ? 30 : 31;
}

/** The day list for the chosen month and year. */
export function dayOptions(month: string | undefined, year: string | undefined): readonly PickOption[] {
  return DAY_OPTIONS.slice(0, daysInMonth(month, year));
}

/**
 * The parts after one of them is chosen. A day that the month and year no
 * longer have (31 after choosing April, 29 February after choosing 1985)
 * moves to the month's last day, so no impossible date is ever stored.
 */
export function choosePart(parts: DateParts, which: keyof DateParts, value: string): DateParts {
  const next = { ...parts, [which]: value };
  const last = daysInMonth(next.month, next.year);
  if (next.day !== undefined && Number(next.day) > last) next.day = String(last).padStart(2, '0');
  return next;
}

export const MONTH_OPTIONS: readonly PickOption[] = MONTH_NAMES.map((label, i) => ({
  value: String(i + 1).padStart(2, '0'),
  label,
}));

/** How many years ahead a date of a future event (an end or maturity date) offers. */
export const FUTURE_YEARS = 50;

const yearRanges = new Map<string, readonly PickOption[]>();

/** The years from the larger bound down to the smaller. */
export function yearOptions(minYear: number, maxYear: number): readonly PickOption[] {
  const high = Math.max(minYear, maxYear);
  const low = Math.min(minYear, maxYear);
  // Every date control of a form asks for the same few ranges at each render.
  const range = `${low}-${high}`;
  const known = yearRanges.get(range);
  if (known) return known;
  const years: PickOption[] = [];
  for (let year = high; year >= low; year -= 1) years.push({ value: String(year), label: String(year) });
  yearRanges.set(range, years);
  return years;
}
