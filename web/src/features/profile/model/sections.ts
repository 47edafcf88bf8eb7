// The editor's views, from the one table of the profile's sections
// (EDITOR_SECTIONS): the editor's sidebar, the print dialog's choices and
// the order in which the panels stand in the page.
import { EDITOR_SECTIONS, profileSection, type EditorSectionEntry, type EditorView, type ProfileSection } from '@/features/profile-store';

export { EDITOR_SECTIONS, type EditorView, type ProfileSection };

export const DEFAULT_EDITOR_VIEW: EditorView = 'personal-info';

const ENTRIES: readonly EditorSectionEntry[] = EDITOR_SECTIONS;

export interface PrintSection {
  id: ProfileSection;
  label: string;
  category: string;
}

/** The sections in the order of the print dialog (`PRINT_SECTIONS`). */
export const PRINT_SECTIONS: readonly PrintSection[] = ENTRIES.flatMap((entry) =>
  'businessSubView' in entry ? [] : [{ id: entry.id as ProfileSection, label: entry.name, category: entry.category }],
);

export interface SidebarEntry {
  view: EditorView;
  label: string;
  businessSubView?: boolean;
}

export interface SidebarGroup {
  heading: string;
  entries: SidebarEntry[];
}

/** The groups of the editor's sidebar, in order, with their headings upper-cased. */
export const SIDEBAR_GROUPS: readonly SidebarGroup[] = ENTRIES.reduce<SidebarGroup[]>((groups, entry) => {
  const heading = entry.category.toUpperCase();
  let group = groups.find((candidate) => candidate.heading === heading);
  if (!group) {
    group = { heading, entries: [] };
    groups.push(group);
  }
  group.entries.push({
    view: entry.id as EditorView,
    label: entry.label,
    ...('businessSubView' in entry ? { businessSubView: true } : {}),
  });
  return groups;
}, []);

/** The order of the panels in the page. */
export const PANEL_ORDER: readonly EditorView[] = [...ENTRIES]
  .sort((a, b) => a.panel - b.panel)
  .map((entry) => entry.id as EditorView);

export function viewLabel(view: EditorView): string {
  return ENTRIES.find((entry) => entry.id === view)?.label ?? view;
}

/** The section a name stands for, when it is one of the eleven; null otherwise. */
export function sectionOf(name: string | null | undefined): ProfileSection | null {
  return profileSection(name)?.id ?? null;
}
