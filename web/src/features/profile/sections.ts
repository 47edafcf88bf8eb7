// The profile's sections and the editor's views, in one list: the ids under
// which the profile is printed, exported and shared, the editor's sidebar,
// the print dialog's choices and the order in which the panels stand in the
// page are all read from EDITOR_SECTIONS.

export interface EditorSectionEntry {
  /** The editor's view id; for a section of its own, also its `ProfileSection` id. */
  readonly view: string;
  /** The sidebar button's label. */
  readonly label: string;
  /** The group in the sidebar and in the print dialog (shown upper-cased). */
  readonly category: 'Personal' | 'Financial' | 'Professional' | 'Estate & Legacy';
  /** The print dialog's label: only the eleven `ProfileSection`s have one. */
  readonly printLabel?: string;
  /** Shown indented, and only while the profile says there is a business. */
  readonly businessSubView?: boolean;
  /**
   * The panel's place in the page, from 0. Automatic keys number the unnamed
   * controls in this order, so it must not change.
   */
  readonly panel: number;
}

/** Every view of the editor, in sidebar order (which is also the print dialog's order). */
export const EDITOR_SECTIONS = [
  { view: 'personal-info', label: 'Personal Info', category: 'Personal', printLabel: 'Personal Information', panel: 0 },
  { view: 'family-members', label: 'Family Members', category: 'Personal', printLabel: 'Family Members', panel: 1 },
  { view: 'assets', label: 'Assets', category: 'Financial', printLabel: 'Assets', panel: 7 },
  { view: 'loans', label: 'Loans & Liabilities', category: 'Financial', printLabel: 'Loans & Liabilities', panel: 8 },
  { view: 'insurance', label: 'Insurance', category: 'Financial', printLabel: 'Insurance', panel: 2 },
  { view: 'business', label: 'Business', category: 'Financial', printLabel: 'Business', panel: 3 },
  { view: 'business-assets', label: 'Business Assets', category: 'Financial', businessSubView: true, panel: 4 },
  { view: 'business-liabilities', label: 'Business Liabilities', category: 'Financial', businessSubView: true, panel: 5 },
  { view: 'advisors', label: 'Advisors', category: 'Professional', printLabel: 'Advisors', panel: 6 },
  { view: 'estate-planning', label: 'Estate Planning', category: 'Estate & Legacy', printLabel: 'Estate Planning', panel: 9 },
  { view: 'digital-accounts', label: 'Digital Accounts', category: 'Estate & Legacy', printLabel: 'Digital Accounts', panel: 10 },
  { view: 'healthcare', label: 'Healthcare', category: 'Estate & Legacy', printLabel: 'Healthcare', panel: 11 },
  { view: 'final-wishes', label: 'Final Wishes', category: 'Estate & Legacy', printLabel: 'Final Wishes', panel: 12 },
] as const satisfies readonly EditorSectionEntry[];

type Entry = (typeof EDITOR_SECTIONS)[number];

export type EditorView = Entry['view'];

/** The eleven section ids: the views with a print label. */
export type ProfileSection = Extract<Entry, { printLabel: string }>['view'];

export const DEFAULT_EDITOR_VIEW: EditorView = 'personal-info';

const ENTRIES: readonly EditorSectionEntry[] = EDITOR_SECTIONS;

export interface PrintSection {
  id: ProfileSection;
  label: string;
  category: string;
}

/** The sections in the order of the print dialog (`PRINT_SECTIONS`). */
export const PRINT_SECTIONS: readonly PrintSection[] = ENTRIES.flatMap((entry) =>
  entry.printLabel ? [{ id: entry.view as ProfileSection, label: entry.printLabel, category: entry.category }] : [],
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
    view: entry.view as EditorView,
    label: entry.label,
    ...(entry.businessSubView ? { businessSubView: true } : {}),
  });
  return groups;
}, []);

/** The order of the panels in the page. */
export const PANEL_ORDER: readonly EditorView[] = [...ENTRIES]
  .sort((a, b) => a.panel - b.panel)
  .map((entry) => entry.view as EditorView);

export function viewLabel(view: EditorView): string {
  return ENTRIES.find((entry) => entry.view === view)?.label ?? view;
}

/** The section a name stands for, when it is one of the eleven; null otherwise. */
export function sectionOf(name: string | null | undefined): ProfileSection | null {
  const entry = ENTRIES.find((candidate) => candidate.printLabel !== undefined && candidate.view === name);
  return entry ? (entry.view as ProfileSection) : null;
}
