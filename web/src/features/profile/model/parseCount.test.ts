import { describe, expect, it } from 'vitest';
import { parseCount } from './parseCount';

describe('parseCount', () => {
  it.each([
    ['"2"', '2', 7, 2],
    ['"2.7" (leading digits only)', '2.7', 7, 2],
    ['"3 items"', '3 items', 7, 3],
    ['"-1"', '-1', 7, -1],
    ['"+4"', '+4', 7, 4],
    ['the empty text', '', 7, 7],
    ['text without digits', 'two', 7, 7],
    ['a number', 3, 7, 3],
    ['NaN', Number.NaN, 7, 7],
    ['Infinity', Number.POSITIVE_INFINITY, 7, 7],
    ['null', null, 7, 7],
    ['undefined', undefined, 7, 7],
    ['true (its numeric value)', true, 7, 1],
    ['an object', {}, 7, 7],
  ])('reads %s', (_case, value, fallback, expected) => {
    expect(parseCount(value, fallback)).toBe(expected);
  });

  it('falls back to 0 when no fallback is given', () => {
    expect(parseCount(null)).toBe(0);
    expect(parseCount('x')).toBe(0);
  });
});
