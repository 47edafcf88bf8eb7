import { describe, expect, it } from 'vitest';
import { ALL_SECTIONS, confirmLabel, groupSections, printAddress, toggleSection } from './printSelection';

describe('print selection', () => {
  it('starts with the eleven sections in table order', () => {
    expect(ALL_SECTIONS).toEqual([
      'personal-info',
      'family-members',
      'assets',
      'loans',
      'insurance',
      'business',
      'advisors',
      'estate-planning',
      'digital-accounts',
      'healthcare',
      'final-wishes',
    ]);
  });

  it('puts a section ticked again at the end', () => {
    const without = toggleSection(ALL_SECTIONS, 'assets', false);
    expect(without).not.toContain('assets');
    expect(toggleSection(without, 'assets', true).at(-1)).toBe('assets');
    expect(toggleSection(['loans'], 'loans', true)).toEqual(['loans']);
  });

  it('groups the sections under their categories in order of first appearance, each with its label', () => {
    expect(groupSections().map((group) => [group.heading, group.sections.map((section) => section.label)])).toEqual([
      ['PERSONAL', ['Personal Information', 'Family Members']],
      ['FINANCIAL', ['Assets', 'Loans & Liabilities', 'Insurance', 'Business']],
      ['PROFESSIONAL', ['Advisors']],
      ['ESTATE & LEGACY', ['Estate Planning', 'Digital Accounts', 'Healthcare', 'Final Wishes']],
    ]);
  });

  it.each([
    [0, 'Print 0 Sections'],
    [1, 'Print 1 Section'],
    [11, 'Print 11 Sections'],
  ])('labels the confirm button for %i', (count, label) => {
    expect(confirmLabel(count)).toBe(label);
  });

  it('encodes the list whole, commas included', () => {
    expect(printAddress(['assets', 'personal-info'])).toBe('/print?sections=assets%2Cpersonal-info');
    expect(printAddress([])).toBe('/print?sections=');
  });
});
