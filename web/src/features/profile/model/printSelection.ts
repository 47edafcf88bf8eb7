// The print dialog's choice of sections, and the address of the print page.
import { PRINT_SECTIONS, type PrintSection, type ProfileSection } from './sections';

export const ALL_SECTIONS: readonly ProfileSection[] = PRINT_SECTIONS.map((section) => section.id);

/** Ticking appends the section at the end; unticking removes it. */
export function toggleSection(selection: readonly ProfileSection[], id: ProfileSection, ticked: boolean): ProfileSection[] {
  const without = selection.filter((chosen) => chosen !== id);
  return ticked ? [...without, id] : without;
}

export interface SectionGroup {
  heading: string;
  sections: PrintSection[];
}

/** The sections by category, in the order in which the categories first appear; headings upper-cased. */
export function groupSections(sections: readonly PrintSection[] = PRINT_SECTIONS): SectionGroup[] {
  const groups: SectionGroup[] = [];
  for (const section of sections) {
    const heading = section.category.toUpperCase();
    let group = groups.find((candidate) => candidate.heading === heading);
    if (!group) {
      group = { heading, sections: [] };
      groups.push(group);
    }
    group.sections.push(section);
  }
  return groups;
}

export function confirmLabel(count: number): string {
  return `Print ${count} Section${count === 1 ? '' : 's'}`;
}

/** The print page's address for the chosen sections, in their order, the list URL-encoded whole. */
export function printAddress(sections: readonly string[]): string {
  return `/print?sections=${encodeURIComponent(sections.join(','))}`;
}
