import { describe, expect, it } from 'vitest';
import { CATALOGUE, cataloguePanels } from './catalogue/registry';
import { EDITOR_SECTIONS, PANEL_ORDER, SIDEBAR_GROUPS } from './sections';

// The sidebar, the print dialog and the catalogue all read the one list.
describe('the section list', () => {
  it('gives the sidebar its four groups, the business sub-views marked', () => {
    expect(SIDEBAR_GROUPS.map((group) => [group.heading, group.entries.map((e) => e.label + (e.businessSubView ? ' (sub-view)' : ''))])).toEqual([
      ['PERSONAL', ['Personal Info', 'Family Members']],
      [
        'FINANCIAL',
        ['Assets', 'Loans & Liabilities', 'Insurance', 'Business', 'Business Assets (sub-view)', 'Business Liabilities (sub-view)'],
      ],
      ['PROFESSIONAL', ['Advisors']],
      ['ESTATE & LEGACY', ['Estate Planning', 'Digital Accounts', 'Healthcare', 'Final Wishes']],
    ]);
  });

  it('orders the panels in the page as the automatic keys count them', () => {
    expect(PANEL_ORDER).toEqual([
      'personal-info',
      'family-members',
      'insurance',
      'business',
      'business-assets',
      'business-liabilities',
      'advisors',
      'assets',
      'loans',
      'estate-planning',
      'digital-accounts',
      'healthcare',
      'final-wishes',
    ]);
  });

  it('lays out every view of the list once, with the panel the catalogue has for it', () => {
    const panels = cataloguePanels();
    expect(panels.map((panel) => panel.view)).toEqual(PANEL_ORDER);
    expect(panels.find((panel) => panel.view === 'advisors')?.label).toBe('Advisors');
    expect(new Set(panels.map((panel) => panel.view)).size).toBe(EDITOR_SECTIONS.length);
    for (const [view, spec] of Object.entries(CATALOGUE)) {
      expect(spec?.view, `the panel filed under ${view}`).toBe(view);
      expect(panels.find((panel) => panel.view === view)?.spec).toBe(spec);
    }
  });
});
