import { describe, expect, it } from 'vitest';
import { CLOUD_SECTIONS, sliceProfileSection, type CloudSectionName } from '@/features/cloud-copy';
import { CATALOGUE } from './catalogue/registry';
import { keyTemplates } from './profileKeys';
import type { EditorView } from './sections';

// Every key that an editor panel stores must reach the cloud section that
// stands for that panel: the section is what a person the section is shared
// with sees in the same form, and what "Cloud Version" brings back.

/** The editor views whose keys each cloud section carries. */
const PANELS_OF: Record<CloudSectionName, readonly EditorView[]> = {
  personal_information: ['personal-info'],
  family_members: ['family-members'],
  insurance: ['insurance'],
  business: ['business', 'business-assets', 'business-liabilities'],
  advisors: ['advisors'],
  assets: ['assets'],
  loans: ['loans'],
  estate_planning: ['estate-planning'],
  digital_accounts: ['digital-accounts'],
  healthcare: ['healthcare'],
  final_wishes: ['final-wishes'],
};

/** The stored keys of one panel, with every list index written as 0 and as 4. */
function panelKeys(view: EditorView): string[] {
  const templates = [...keyTemplates({ [view]: CATALOGUE[view] })];
  return [...new Set(templates.flatMap((key) => [key.replaceAll('<n>', '0'), key.replaceAll('<n>', '4')]))];
}

/** A profile that fills every key of every panel, with the automatic key of an unnamed control. */
const FULL: Record<string, unknown> = Object.fromEntries(
  [...Object.values(PANELS_OF).flat().flatMap(panelKeys), '__auto__41'].map((key) => [key, 'x']),
);

describe('the cloud sections carry every key their panels store', () => {
  it('has a panel for every view of the catalogue, each in one section', () => {
    expect(Object.values(PANELS_OF).flat().sort()).toEqual(Object.keys(CATALOGUE).sort());
    expect(CLOUD_SECTIONS.map((section) => section.sectionName).sort()).toEqual(Object.keys(PANELS_OF).sort());
  });

  it.each(Object.entries(PANELS_OF))('%s holds every key of its panels, in a full profile and alone', (name, views) => {
    const section = name as CloudSectionName;
    const keys = [...views.flatMap(panelKeys), ...(section === 'business' ? ['__auto__41'] : [])];
    expect(keys.length).toBeGreaterThan(0);
    const slice = sliceProfileSection(FULL, section);
    expect(keys.filter((key) => !(key in slice))).toEqual([]);
    expect(keys.filter((key) => !(key in sliceProfileSection({ [key]: 'x' }, section)))).toEqual([]);
  });
});
