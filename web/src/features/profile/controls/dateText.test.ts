import { describe, expect, it } from 'vitest';
import { formatDateParts, readDateText, yearOptions } from './dateText';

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
