// The profile's sections and the editor's views, in one table: each row
// holds every use of its section. The editor's sidebar, the print dialog's
// choices, the print page's headings and keys, the order of the panels in
// the page, the cloud copy's slices, the palette's profile items, the
// checklist's "Start" and the viewer of a shared section all read it. A new
// section is one row here and one panel in the editor's catalogue.
//
// What others rely on stays as it is, word for word: the cloud names,
// labels, field words and keys (the service keeps the sections under them,
// and the people a section is shared with read the slices they cut), and
// the checklist's part names (stored in "checklist_tasks" and its cloud
// copy, as "information-profile/personal").

export type SectionCategory = 'Personal' | 'Financial' | 'Professional' | 'Estate & Legacy';

interface ViewRow {
  /** The editor's view id; for a section, also its `ProfileSection` id. */
  readonly id: string;
  /** The editor sidebar's label; for a section, also the palette item's title. */
  readonly label: string;
  /** The group in the sidebar and in the print dialog (shown upper-cased). */
  readonly category: SectionCategory;
  /**
   * The panel's place in the page, from 0. Automatic keys number the unnamed
   * controls in this order, so it must not change. The cloud copy uploads
   * the sections, and the palette lists them, in this order too.
   */
  readonly panel: number;
}

/** A view of the editor within the business section: shown indented, and only while the profile says there is a business. */
export interface BusinessSubViewRow extends ViewRow {
  readonly businessSubView: true;
}

/** One of the eleven sections of the profile, with each use's text. */
export interface SectionRow extends ViewRow {
  /** The section's full name: the print dialog's label and the cloud copy's label (in its results and error texts). */
  readonly name: string;
  /** The print page's heading. */
  readonly printTitle: string;
  /**
   * The section's stored keys by the editor's key scheme: an entry ending
   * in "." is a key prefix, any other an exact key (a radio group without a
   * dot). The print page lists the keys under the prefixes; the cloud copy
   * puts every one of them into the section's slice.
   */
  readonly keys: readonly string[];
  /** The keys of the section's unnamed controls ("__auto__" and a number) belong to it too (its cloud slice). */
  readonly automaticKeys?: true;
  /** The cloud copy: the name the service keeps the section under, and the field words it is sliced by. */
  readonly cloud: { readonly sectionName: string; readonly fields: readonly string[] };
  /** The palette's item of the section (category "profile-tab"; its title is the label; it selects the editor). */
  readonly palette: { readonly id: string; readonly description: string; readonly keywords: readonly string[] };
  /** The section's name after "information-profile/" in a checklist task's `navigateTo`. */
  readonly checklistPart: string;
  /** The viewer of a section shared with the user shows it in this view's form (the others have none there). */
  readonly sharedForm?: true;
}

export type EditorSectionEntry = SectionRow | BusinessSubViewRow;

/** Every view of the editor, in sidebar order (which is also the print dialog's order). */
export const EDITOR_SECTIONS = [
  {
    id: 'personal-info',
    label: 'Personal Info',
    category: 'Personal',
    panel: 0,
    name: 'Personal Information',
    printTitle: 'Personal Information',
    keys: ['personal.', 'contact.', 'property-agreement', 'will', 'power-attorney', 'marriage-certificate'],
    cloud: { sectionName: 'personal_information', fields: ['personal', 'intro', 'name', 'email', 'phone', 'address', 'birth', 'ssn'] },
    palette: {
      id: 'profile-personal-info',
      description: 'Basic personal details and contact information',
      keywords: ['name', 'address', 'contact', 'phone', 'email', 'birthday', 'age'],
    },
    checklistPart: 'personal',
    sharedForm: true,
  },
  {
    id: 'family-members',
    label: 'Family Members',
    category: 'Personal',
    panel: 1,
    name: 'Family Members',
    printTitle: 'Family Members',
    keys: ['family.', 'spouse-will'],
    cloud: { sectionName: 'family_members', fields: ['family', 'spouse', 'children', 'parent', 'sibling', 'relative'] },
    palette: {
      id: 'profile-family',
      description: 'Information about your family and dependents',
      keywords: ['spouse', 'children', 'dependents', 'relatives', 'family'],
    },
    checklistPart: 'family',
    sharedForm: true,
  },
  {
    id: 'assets',
    label: 'Assets',
    category: 'Financial',
    panel: 7,
    name: 'Assets',
    printTitle: 'Assets',
    keys: ['assets.', 'owns-real-estate'],
    cloud: { sectionName: 'assets', fields: ['asset', 'property', 'real estate', 'vehicle', 'investment', 'stock', 'bond', 'bank'] },
    palette: {
      id: 'profile-assets',
      description: 'Property, investments, and valuables',
      keywords: ['property', 'house', 'investments', 'shares', 'savings', 'stocks'],
    },
    checklistPart: 'assets',
    sharedForm: true,
  },
  {
    id: 'loans',
    label: 'Loans & Liabilities',
    category: 'Financial',
    panel: 8,
    name: 'Loans & Liabilities',
    printTitle: 'Loans & Liabilities',
    keys: ['loans.'],
    cloud: { sectionName: 'loans', fields: ['loan', 'mortgage', 'debt', 'liability', 'credit'] },
    palette: {
      id: 'profile-loans',
      description: 'Mortgages, loans, and debts',
      keywords: ['mortgage', 'debt', 'credit card', 'loan', 'liabilities'],
    },
    checklistPart: 'loans',
    sharedForm: true,
  },
  {
    id: 'insurance',
    label: 'Insurance',
    category: 'Financial',
    panel: 2,
    name: 'Insurance',
    printTitle: 'Insurance',
    keys: ['insurance.'],
    cloud: { sectionName: 'insurance', fields: ['insurance', 'policy', 'coverage', 'premium'] },
    palette: {
      id: 'profile-insurance',
      description: 'All your insurance policies',
      keywords: ['life insurance', 'health', 'home', 'policies', 'coverage'],
    },
    checklistPart: 'insurance',
  },
  {
    id: 'business',
    label: 'Business',
    category: 'Financial',
    panel: 3,
    name: 'Business',
    printTitle: 'Business',
    // The business views' named keys; the business panel's unnamed controls
    // (automatic keys) carry no meaning on paper and are not printed.
    keys: ['business.', 'businessAssets.', 'businessLiabilities.'],
    automaticKeys: true,
    cloud: { sectionName: 'business', fields: ['business', 'company', 'llc', 'corporation', 'partnership'] },
    palette: {
      id: 'profile-business',
      description: 'Business ownership and partnerships',
      keywords: ['company', 'self employed', 'partnership', 'trust', 'business'],
    },
    checklistPart: 'business',
  },
  { id: 'business-assets', label: 'Business Assets', category: 'Financial', panel: 4, businessSubView: true },
  { id: 'business-liabilities', label: 'Business Liabilities', category: 'Financial', panel: 5, businessSubView: true },
  {
    id: 'advisors',
    label: 'Advisors',
    category: 'Professional',
    panel: 6,
    name: 'Advisors',
    printTitle: 'Professional Advisors',
    keys: ['advisors.'],
    cloud: { sectionName: 'advisors', fields: ['advisor', 'attorney', 'accountant', 'financial', 'lawyer'] },
    palette: {
      id: 'profile-advisors',
      description: 'Professional advisors and contacts',
      keywords: ['lawyer', 'accountant', 'financial advisor', 'professionals', 'solicitor'],
    },
    checklistPart: 'advisors',
    sharedForm: true,
  },
  {
    id: 'estate-planning',
    label: 'Estate Planning',
    category: 'Estate & Legacy',
    panel: 9,
    name: 'Estate Planning',
    printTitle: 'Estate Planning',
    keys: ['estatePlanning.'],
    cloud: { sectionName: 'estate_planning', fields: ['estate', 'will', 'trust', 'beneficiary', 'executor', 'power'] },
    palette: {
      id: 'profile-estate',
      description: 'Will, trusts, and power of attorney',
      keywords: ['will', 'trust', 'EPA', 'POA', 'executor', 'estate'],
    },
    checklistPart: 'estate-planning',
  },
  {
    id: 'digital-accounts',
    label: 'Digital Accounts',
    category: 'Estate & Legacy',
    panel: 10,
    name: 'Digital Accounts',
    printTitle: 'Digital Accounts',
    keys: ['digital.'],
    cloud: { sectionName: 'digital_accounts', fields: ['digital', 'account', 'password', 'login', 'username', 'social', 'online'] },
    palette: {
      id: 'profile-digital',
      description: 'Online accounts and digital assets',
      keywords: ['email', 'social media', 'passwords', 'online accounts', 'digital'],
    },
    checklistPart: 'digital-accounts',
    sharedForm: true,
  },
  {
    id: 'healthcare',
    label: 'Healthcare',
    category: 'Estate & Legacy',
    panel: 11,
    name: 'Healthcare',
    printTitle: 'Healthcare Information',
    keys: ['healthcare.'],
    cloud: { sectionName: 'healthcare', fields: ['health', 'medical', 'doctor', 'medication', 'allergy', 'condition', 'hospital'] },
    palette: {
      id: 'profile-healthcare',
      description: 'Medical information and healthcare providers',
      keywords: ['doctor', 'medical', 'medications', 'health', 'hospital'],
    },
    checklistPart: 'healthcare',
    sharedForm: true,
  },
  {
    id: 'final-wishes',
    label: 'Final Wishes',
    category: 'Estate & Legacy',
    panel: 12,
    name: 'Final Wishes',
    printTitle: 'Final Wishes',
    keys: ['finalWishes.'],
    cloud: { sectionName: 'final_wishes', fields: ['final', 'funeral', 'burial', 'cremation', 'memorial', 'wish'] },
    palette: {
      id: 'profile-final-wishes',
      description: 'Funeral preferences and final instructions',
      keywords: ['funeral', 'burial', 'cremation', 'memorial', 'wishes'],
    },
    checklistPart: 'final-wishes',
  },
] as const satisfies readonly EditorSectionEntry[];

type Entry = (typeof EDITOR_SECTIONS)[number];
type Section = Extract<Entry, { cloud: object }>;

export type EditorView = Entry['id'];

/** The eleven section ids: the views that are printed, uploaded and shared. */
export type ProfileSection = Section['id'];

/** The eleven names under which the cloud copy keeps the sections. */
export type CloudSectionName = Section['cloud']['sectionName'];

/** The row of one of the eleven sections. */
export type SectionEntry = SectionRow & { readonly id: ProfileSection; readonly cloud: { readonly sectionName: CloudSectionName } };

function isSection(entry: EditorSectionEntry): entry is SectionEntry {
  return !('businessSubView' in entry);
}

/** The eleven sections in the page's order: the order of the cloud copy's uploads and of the palette's profile items. */
export const PROFILE_SECTIONS: readonly SectionEntry[] = (EDITOR_SECTIONS as readonly EditorSectionEntry[])
  .filter(isSection)
  .sort((a, b) => a.panel - b.panel);

/** The row of one of the eleven sections; undefined for any other name. */
export function profileSection(id: string | null | undefined): SectionEntry | undefined {
  return PROFILE_SECTIONS.find((entry) => entry.id === id);
}

/** Whether an entry of a section's `keys` is a key prefix (else an exact key). */
export function isKeyPrefix(key: string): boolean {
  return key.endsWith('.');
}
