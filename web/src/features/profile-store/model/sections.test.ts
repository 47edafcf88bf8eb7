import { describe, expect, it } from 'vitest';
import { EDITOR_SECTIONS, PROFILE_SECTIONS, profileSection, type SectionEntry } from './sections';

// Each use looks a section up by its own name, so no name may stand in two rows.
describe('the one table of the sections', () => {
  it.each([
    ['editor id', (section: SectionEntry) => section.id],
    ['cloud name', (section: SectionEntry) => section.cloud.sectionName],
    ['palette id', (section: SectionEntry) => section.palette.id],
    ['checklist part', (section: SectionEntry) => section.checklistPart],
  ])('gives each of the eleven sections its own %s', (_use, nameOf) => {
    expect(PROFILE_SECTIONS).toHaveLength(11);
    expect(new Set(PROFILE_SECTIONS.map(nameOf)).size).toBe(11);
  });

  it('places every view of the editor once in the page', () => {
    expect(EDITOR_SECTIONS.map((entry) => entry.panel).sort((a, b) => a - b)).toEqual([...EDITOR_SECTIONS.keys()]);
  });

  it('finds the eleven sections by id, and no other view', () => {
    expect(profileSection('business')?.name).toBe('Business');
    expect(profileSection('business-assets')).toBeUndefined();
    expect(profileSection(null)).toBeUndefined();
  });
});
