import { describe, expect, it } from 'vitest';
import { DAY_OPTIONS, MONTH_OPTIONS, yearOptions } from './dateText';
import { nextTypeAhead, stepIndex } from './pickKeys';

const label = (options: readonly { label: string }[], index: number) => (index < 0 ? null : options[index].label);
const YEARS = yearOptions(1900, 2026);

describe('type-ahead in a pick list', () => {
  it.each([
    ['typing 1985 in the years lands on 1985 step by step', YEARS, ['1', '19', '198', '1985'], ['1999', '1999', '1989', '1985']],
    ['typing 1 then 5 in the days lands on 15', DAY_OPTIONS, ['1', '15'], ['1', '15']],
    ['typing 22 in the days lands on 22, not on the next day beginning with 2', DAY_OPTIONS, ['2', '22'], ['2', '22']],
    [
      'a repeated letter takes the months that begin with it in turn',
      MONTH_OPTIONS,
      ['j', 'jj', 'jjj', 'jjjj'],
      ['January', 'June', 'July', 'January'],
    ],
    ['typing a month name lands on it', MONTH_OPTIONS, ['m', 'ma', 'may'], ['March', 'March', 'May']],
    ['text that nothing begins with finds nothing', MONTH_OPTIONS, ['x'], [null]],
  ] as const)('%s', (_name, options, typed, landed) => {
    let current = -1;
    const seen = typed.map((text) => {
      const found = nextTypeAhead(options, text, current);
      if (found >= 0) current = found;
      return label(options, found);
    });
    expect(seen).toEqual(landed);
  });

  it('a new single character searches after the current option', () => {
    const fifteen = DAY_OPTIONS.findIndex((option) => option.label === '15');
    expect(label(DAY_OPTIONS, nextTypeAhead(DAY_OPTIONS, '1', fifteen))).toBe('16');
  });
});

describe('stepping through a pick list', () => {
  it.each([
    [3, 1, 10, 4],
    [9, 1, 10, 9],
    [0, -1, 10, 0],
    [5, 10, 10, 9],
    [5, -10, 10, 0],
    [0, 1, 0, -1],
  ])('from %i by %i in %i options gives %i', (current, delta, length, expected) => {
    expect(stepIndex(current, delta, length)).toBe(expected);
  });
});
