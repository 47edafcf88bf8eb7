// The eleven slices of the profile that are encrypted, uploaded, downloaded
// and shared one by one. A slice is chosen by field words: a key belongs to
// a section when it equals one of its words or contains one, so one key may
// belong to several slices (the service and the people a section is shared
// with rely on these slices as they are).

export type Profile = Record<string, unknown>;

export type CloudSectionName =
  | 'personal_information'
  | 'family_members'
  | 'insurance'
  | 'business'
  | 'advisors'
  | 'assets'
  | 'loans'
  | 'estate_planning'
  | 'digital_accounts'
  | 'healthcare'
  | 'final_wishes';

export interface CloudSection {
  sectionName: CloudSectionName;
  label: string;
  fields: readonly string[];
}

/** The sections in upload order. */
export const CLOUD_SECTIONS: readonly CloudSection[] = [
  {
    sectionName: 'personal_information',
    label: 'Personal Information',
    fields: ['personal', 'intro', 'name', 'email', 'phone', 'address', 'birth', 'ssn'],
  },
  { sectionName: 'family_members', label: 'Family Members', fields: ['family', 'spouse', 'children', 'parent', 'sibling', 'relative'] },
  { sectionName: 'insurance', label: 'Insurance', fields: ['insurance', 'policy', 'coverage', 'premium'] },
  { sectionName: 'business', label: 'Business', fields: ['business', 'company', 'llc', 'corporation', 'partnership'] },
  { sectionName: 'advisors', label: 'Advisors', fields: ['advisor', 'attorney', 'accountant', 'financial', 'lawyer'] },
  {
    sectionName: 'assets',
    label: 'Assets',
    fields: ['asset', 'property', 'real estate', 'vehicle', 'investment', 'stock', 'bond', 'bank'],
  },
  { sectionName: 'loans', label: 'Loans & Liabilities', fields: ['loan', 'mortgage', 'debt', 'liability', 'credit'] },
  { sectionName: 'estate_planning', label: 'Estate Planning', fields: ['estate', 'will', 'trust', 'beneficiary', 'executor', 'power'] },
  {
    sectionName: 'digital_accounts',
    label: 'Digital Accounts',
    fields: ['digital', 'account', 'password', 'login', 'username', 'social', 'online'],
  },
  {
    sectionName: 'healthcare',
    label: 'Healthcare',
    fields: ['health', 'medical', 'doctor', 'medication', 'allergy', 'condition', 'hospital'],
  },
  { sectionName: 'final_wishes', label: 'Final Wishes', fields: ['final', 'funeral', 'burial', 'cremation', 'memorial', 'wish'] },
];

const BY_NAME = new Map<string, CloudSection>(CLOUD_SECTIONS.map((section) => [section.sectionName, section]));

/** Whether a section of the service is one of the eleven profile sections (the checklist's is not). */
export function isProfileSectionName(name: unknown): name is CloudSectionName {
  return typeof name === 'string' && BY_NAME.has(name);
}

/** The label of one of the eleven sections; any other name as it is. */
export function cloudSectionLabel(name: string): string {
  return BY_NAME.get(name)?.label ?? name;
}

/** A value counts unless it is the empty text, null or absent (false and 0 count). */
export function valueCounts(value: unknown): boolean {
  return value !== '' && value !== null && value !== undefined;
}

/** Whether any key of the profile holds a value that counts. */
export function hasCountingValue(profile: Profile): boolean {
  return Object.values(profile).some(valueCounts);
}

/** The editor's own keys ("_lastModified") belong to no section. */
function isEditorKey(key: string): boolean {
  return key === '_lastModified';
}

/** The keys of the profile that belong to the section, with their values unchanged. */
export function sliceProfileSection(profile: Profile, sectionName: CloudSectionName): Profile {
  const section = BY_NAME.get(sectionName);
  const slice: Profile = {};
  if (!section) return slice;
  const keys = Object.keys(profile).filter((key) => !isEditorKey(key));
  for (const word of section.fields) {
    if (Object.prototype.hasOwnProperty.call(profile, word) && !isEditorKey(word) && valueCounts(profile[word])) {
      slice[word] = profile[word];
      continue;
    }
    const lower = word.toLowerCase();
    for (const key of keys) {
      const value = profile[key];
      if (!valueCounts(value)) continue;
      if (key.startsWith(`${word}.`) || key.startsWith(`${word}[`) || key.toLowerCase().includes(lower)) slice[key] = value;
    }
  }
  return slice;
}
