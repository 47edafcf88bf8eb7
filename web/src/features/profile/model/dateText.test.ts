import { describe, expect, it } from 'vitest';
import { choosePart, dayOptions, daysInMonth, formatDateParts, readDateText, yearOptions } from './dateText';

const MARCH_FIFTH = { day: '05', month: '03', year: '1980' };

describe('readDateText', () => {
  it.each([
    ['05/03/1980', MARCH_FIFTH],
    ['5/3/1980', MARCH_FIFTH],
    ['  5/3/1980  ', MARCH_FIFTH],
    ['1980-03-05', MARCH_FIFTH],
    ['05-03-1980', MARCH_FIFTH],
    ['5/3/198012', MARCH_FIFTH],
    ['123/3/1980', { day: '23', month: '03', year: '1980' }],
    ['05/03', { day: '05', month: '03', year: undefined }],
    ['05/03/8', { day: '05', month: '03', year: undefined }],
    ['05/03/1850', { day: '05', month: '03', year: '1850' }],
    ['/03/1980', { day: undefined, month: '03', year: '1980' }],
    ['//1980', { day: undefined, month: undefined, year: '1980' }],
    ['05//', { day: '05', month: undefined, year: undefined }],
  ])('reads %s', (text, parts) => {
    expect(readDateText(text)).toEqual(parts);
  });

  it.each(['', '   ', '1980', '1980-03', 'March 5th', null, undefined])('reads %s as no parts', (text) => {
    expect(readDateText(text)).toEqual({});
  });
});

describe('formatDateParts', () => {
  it.each([
    [MARCH_FIFTH, '05/03/1980'],
    [{ day: '05', month: '03' }, '05/03'],
    [{}, ''],
    [{ day: '05' }, '05//'],
    [{ month: '03' }, '/03/'],
    [{ year: '1980' }, '//1980'],
    [{ day: '05', year: '1980' }, '05//1980'],
    [{ month: '03', year: '1980' }, '/03/1980'],
  ])('stores %o as %s and reads it back', (parts, text) => {
    expect(formatDateParts(parts)).toBe(text);
    expect(readDateText(text)).toEqual({ day: undefined, month: undefined, year: undefined, ...parts });
  });
});

describe('yearOptions', () => {
  it('counts down from the larger bound to the smaller', () => {
    expect(yearOptions(1998, 2001).map((option) => option.value)).toEqual(['2001', '2000', '1999', '1998']);
    expect(yearOptions(2001, 1998).map((option) => option.value)).toEqual(['2001', '2000', '1999', '1998']);
  });
});

describe('the day list', () => {
  it.each([
    [undefined, undefined, 31],
    ['04', undefined, 30],
    ['02', undefined, 29],
    ['02', '1985', 28],
    ['02', '2024', 29],
    ['02', '1900', 28],
    ['02', '2000', 29],
    ['12', '1985', 31],
  ] as const)('month %s of year %s has %i days', (month, year, days) => {
    expect(daysInMonth(month, year)).toBe(days);
    expect(dayOptions(month, year).at(-1)?.label).toBe(String(days));
  });

  it.each([
    [{ day: '31', month: '01', year: '1985' }, 'month', '02', { day: '28', month: '02', year: '1985' }],
    [{ day: '29', month: '02', year: '1984' }, 'year', '1985', { day: '28', month: '02', year: '1985' }],
    [{ day: '31' }, 'month', '04', { day: '30', month: '04' }],
    [{ day: '30', month: '02' }, 'year', '2024', { day: '29', month: '02', year: '2024' }],
    [{ day: '15', month: '02' }, 'year', '1985', { day: '15', month: '02', year: '1985' }],
  ] as const)('choosing a part of %o moves a day that no longer exists to the last', (parts, which, value, next) => {
    expect(choosePart(parts, which, value)).toEqual(next);
  });
});
