// The profile's sections and the editor's views, in one table with each
// use's text: the ids under which the profile is printed, exported and
// shared, the editor's sidebar, the print dialog's choices, the print page's
// headings and keys, and the order in which the panels stand in the page
// are all read from EDITOR_SECTIONS.

export interface EditorSectionEntry {
  /** The editor's view id; for a section of its own, also its `ProfileSection` id. */
  readonly id: string;
  /** The editor sidebar's label. */
  readonly label: string;
  /** The group in the sidebar and in the print dialog (shown upper-cased). */
  readonly category: 'Personal' | 'Financial' | 'Professional' | 'Estate & Legacy';
  /** Printing: only the eleven `ProfileSection`s are printed. */
  readonly print?: {
    /** The print dialog's label. */
    readonly label: string;
    /** The print page's heading. */
    readonly title: string;
    /** The stored keys the print page lists: those that start with one of these. */
    readonly keys: readonly string[];
  };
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
  {
    id: 'personal-info',
    label: 'Personal Info',
    category: 'Personal',
    print: { label: 'Personal Information', title: 'Personal Information', keys: ['personal.', 'contact.'] },
    panel: 0,
  },
  {
    id: 'family-members',
    label: 'Family Members',
    category: 'Personal',
    print: { label: 'Family Members', title: 'Family Members', keys: ['family.'] },
    panel: 1,
  },
  { id: 'assets', label: 'Assets', category: 'Financial', print: { label: 'Assets', title: 'Assets', keys: ['assets.'] }, panel: 7 },
  {
    id: 'loans',
    label: 'Loans & Liabilities',
    category: 'Financial',
    print: { label: 'Loans & Liabilities', title: 'Loans & Liabilities', keys: ['loans.'] },
    panel: 8,
  },
  {
    id: 'insurance',
    label: 'Insurance',
    category: 'Financial',
    print: { label: 'Insurance', title: 'Insurance', keys: ['insurance.'] },
    panel: 2,
  },
  {
    id: 'business',
    label: 'Business',
    category: 'Financial',
    // The business views' named keys; the business panel's unnamed controls
    // (automatic keys) carry no meaning on paper and are left out.
    print: { label: 'Business', title: 'Business', keys: ['business.', 'businessAssets.', 'businessLiabilities.'] },
    panel: 3,
  },
  { id: 'business-assets', label: 'Business Assets', category: 'Financial', businessSubView: true, panel: 4 },
  { id: 'business-liabilities', label: 'Business Liabilities', category: 'Financial', businessSubView: true, panel: 5 },
  {
    id: 'advisors',
    label: 'Advisors',
    category: 'Professional',
    print: { label: 'Advisors', title: 'Professional Advisors', keys: ['advisors.'] },
    panel: 6,
  },
  {
    id: 'estate-planning',
    label: 'Estate Planning',
    category: 'Estate & Legacy',
    print: { label: 'Estate Planning', title: 'Estate Planning', keys: ['estatePlanning.'] },
    panel: 9,
  },
  {
    id: 'digital-accounts',
    label: 'Digital Accounts',
    category: 'Estate & Legacy',
    print: { label: 'Digital Accounts', title: 'Digital Accounts', keys: ['digital.'] },
    panel: 10,
  },
  {
    id: 'healthcare',
    label: 'Healthcare',
    category: 'Estate & Legacy',
    print: { label: 'Healthcare', title: 'Healthcare Information', keys: ['healthcare.'] },
    panel: 11,
  },
  {
    id: 'final-wishes',
    label: 'Final Wishes',
    category: 'Estate & Legacy',
    print: { label: 'Final Wishes', title: 'Final Wishes', keys: ['finalWishes.'] },
    panel: 12,
  },
] as const satisfies readonly EditorSectionEntry[];

type Entry = (typeof EDITOR_SECTIONS)[number];

export type EditorView = Entry['id'];

/** The eleven section ids: the views that are printed. */
export type ProfileSection = Extract<Entry, { print: object }>['id'];

const ENTRIES: readonly EditorSectionEntry[] = EDITOR_SECTIONS;

/** The entry of a section that is printed. */
export type PrintedSectionEntry = EditorSectionEntry & { id: ProfileSection; print: NonNullable<EditorSectionEntry['print']> };

/** The entry of one of the eleven sections; undefined for any other name. */
export function printedSection(name: string | null | undefined): PrintedSectionEntry | undefined {
  return ENTRIES.find((entry) => entry.print !== undefined && entry.id === name) as PrintedSectionEntry | undefined;
}
