import { describe, expect, it } from 'vitest';
import { categoryProgress, isFilled, overallCompletion, profileCompletion } from './completion';

describe('isFilled', () => {
  it.each([
    [undefined, false],
    [null, false],
    ['', false],
    ['   \t', false],
    [' a ', true],
    [false, false],
    [true, true],
    [0, false],
    [Number.NaN, false],
    [-3, true],
    [[], false],
    [['', '  '], false],
    [['', 'x'], true],
    [{}, false],
    [{ a: '', b: ' ' }, false],
    [{ a: '', b: { c: true } }, true],
    [() => 'x', false],
  ])('%j is filled: %s', (value, filled) => {
    expect(isFilled(value)).toBe(filled);
  });
});

const percentOf = (profile: Record<string, unknown>, id: string) => categoryProgress(profile).find((c) => c.id === id);

describe('completion of the Information Profile', () => {
  it('counts the filled keys under a category\'s prefixes, up to what it expects', () => {
    expect(percentOf({ 'personal.fullName': 'Ana', 'contact.email': 'ana@example.test', 'personal.blank': ' ' }, 'personal')).toEqual({
      id: 'personal',
      counted: 2,
      expected: 8,
      percent: 25,
    });
    const ten = Object.fromEntries(Array.from({ length: 10 }, (_, i) => [`personal.field${i}`, 'x']));
    expect(percentOf(ten, 'personal')).toMatchObject({ counted: 8, percent: 100 });
    expect(percentOf({ 'finalWishes.funeral': 'burial', 'final.other': 'x' }, 'final')).toMatchObject({ counted: 1, percent: 20 });
    expect(percentOf({ 'medical.allergies': 'none', 'healthcare.gp': 'Dr Who' }, 'healthcare')).toMatchObject({ counted: 2, percent: 40 });
  });

  it.each([
    ['an empty profile', {}, 0],
    // 25 % of personal, weighed 8 of 37: 200 / 37 = 5.4
    ['two personal keys', { 'personal.fullName': 'Ana', 'contact.email': 'a@b.c' }, 5],
    // sections outside the eight categories do not count
    ['insurance, business and estate keys only', { 'insurance.life.0.provider': 'AIA', 'business.name': 'Acme', 'estate.will': 'yes' }, 0],
    // every category full
    [
      'every category full',
      Object.fromEntries(
        [
          ['personal.', 8],
          ['family.', 3],
          ['advisors.', 3],
          ['assets.', 5],
          ['loans.', 3],
          ['digital.', 5],
          ['medical.', 5],
          ['finalWishes.', 5],
        ].flatMap(([prefix, n]) => Array.from({ length: n as number }, (_, i) => [`${prefix}k${i}`, 'x'])),
      ),
      100,
    ],
    // 1 of 3 family (33) × 3 + 1 of 5 assets (20) × 5 = 199 / 37 = 5.38
    ['one family and one assets key', { 'family.spouse': 'Kim', 'assets.vehicles.count': '1' }, 5],
  ])('%s gives %i %%', (_name, profile, percent) => {
    expect(profileCompletion(profile)).toBe(percent);
  });

  it.each([
    // the built-in tasks with 7 of 14 done and a profile at 50 %
    [50, { done: 7, total: 14, percent: 50 }, 50],
    // no tasks: the profile alone
    [40, { done: 0, total: 0, percent: 0 }, 40],
    // the checklist weighs its task count against the profile's 37
    [0, { done: 14, total: 14, percent: 100 }, 27],
    [100, { done: 0, total: 3, percent: 0 }, 93],
  ])('overall completion of profile %i %% and checklist %j is %i %%', (profilePercent, checklist, overall) => {
    expect(overallCompletion(profilePercent, checklist)).toBe(overall);
  });
});
