// The profile's sections and the editor's views: the ids under which the
// profile is printed, exported and shared, the editor's sidebar and the order
// in which its panels stand in the page.

export type ProfileSection =
  | 'personal-info'
  | 'family-members'
  | 'assets'
  | 'loans'
  | 'insurance'
  | 'business'
  | 'advisors'
  | 'estate-planning'
  | 'digital-accounts'
  | 'healthcare'
  | 'final-wishes';

export interface PrintSection {
  id: ProfileSection;
  label: string;
  category: string;
}

/** The sections in the order of the print dialog. */
export const PRINT_SECTIONS: readonly PrintSection[] = [
  { id: 'personal-info', label: 'Personal Information', category: 'Personal' },
  { id: 'family-members', label: 'Family Members', category: 'Personal' },
  { id: 'assets', label: 'Assets', category: 'Financial' },
  { id: 'loans', label: 'Loans & Liabilities', category: 'Financial' },
  { id: 'insurance', label: 'Insurance', category: 'Financial' },
  { id: 'business', label: 'Business', category: 'Financial' },
  { id: 'advisors', label: 'Advisors', category: 'Professional' },
  { id: 'estate-planning', label: 'Estate Planning', category: 'Estate & Legacy' },
  { id: 'digital-accounts', label: 'Digital Accounts', category: 'Estate & Legacy' },
  { id: 'healthcare', label: 'Healthcare', category: 'Estate & Legacy' },
  { id: 'final-wishes', label: 'Final Wishes', category: 'Estate & Legacy' },
];

export type EditorView = ProfileSection | 'business-assets' | 'business-liabilities';

export const DEFAULT_EDITOR_VIEW: EditorView = 'personal-info';

export interface SidebarEntry {
  view: EditorView;
  label: string;
  /** Shown indented, and only while the profile says there is a business. */
  businessSubView?: boolean;
}

export interface SidebarGroup {
  heading: string;
  entries: SidebarEntry[];
}

export const SIDEBAR_GROUPS: readonly SidebarGroup[] = [
  {
    heading: 'PERSONAL',
    entries: [
      { view: 'personal-info', label: 'Personal Info' },
      { view: 'family-members', label: 'Family Members' },
    ],
  },
  {
    heading: 'FINANCIAL',
    entries: [
      { view: 'assets', label: 'Assets' },
      { view: 'loans', label: 'Loans & Liabilities' },
      { view: 'insurance', label: 'Insurance' },
      { view: 'business', label: 'Business' },
      { view: 'business-assets', label: 'Business Assets', businessSubView: true },
      { view: 'business-liabilities', label: 'Business Liabilities', businessSubView: true },
    ],
  },
  {
    heading: 'PROFESSIONAL',
    entries: [{ view: 'advisors', label: 'Advisors' }],
  },
  {
    heading: 'ESTATE & LEGACY',
    entries: [
      { view: 'estate-planning', label: 'Estate Planning' },
      { view: 'digital-accounts', label: 'Digital Accounts' },
      { view: 'healthcare', label: 'Healthcare' },
      { view: 'final-wishes', label: 'Final Wishes' },
    ],
  },
];

/**
 * The order of the panels in the page. Automatic keys number the unnamed
 * controls in this order, so it must not change.
 */
export const PANEL_ORDER: readonly EditorView[] = [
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
];

export function viewLabel(view: EditorView): string {
  for (const group of SIDEBAR_GROUPS) {
    const entry = group.entries.find((candidate) => candidate.view === view);
    if (entry) return entry.label;
  }
  return view;
}

/** The business sub-views are offered while the profile answers "yes" (or "Yes") to having a business. */
export function hasBusiness(profile: Readonly<Record<string, unknown>>): boolean {
  const answer = profile['business.hasBusiness'];
  return answer === 'yes' || answer === 'Yes';
}
