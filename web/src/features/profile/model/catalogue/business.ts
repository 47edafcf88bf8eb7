import {
  BUSINESS_ASSETS_SOURCE,
  BUSINESS_LIABILITIES_SOURCE,
  HAS_BUSINESS_ANSWERS,
  storedSource,
  TRUST_SUMMARY_LISTS,
} from '@/features/profile-data';
import {
  COUNTS_1_TO_5,
  plainOptions,
  YES_NO,
  type ChoiceOption,
  type CollectedListSpec,
  type CountListSpec,
  type ElementSpec,
  type PanelSpec,
  type ShowWhen,
} from './types';

const shownWhen = (key: string): readonly ShowWhen[] => [{ key, is: ['yes'] }];

/** Every list of the panel is read at every index up to this one (no index a person can reach). */
const ANY_INDEX = Number.MAX_SAFE_INTEGER;

const BANKS: readonly ChoiceOption[] = [
  { value: 'anz', label: 'ANZ' },
  { value: 'asb', label: 'ASB' },
  { value: 'bnz', label: 'BNZ' },
  { value: 'westpac', label: 'Westpac' },
];

/** A row of name, ID number and e-mail (directors, shareholders, partners, trustees, beneficiaries). */
function personRow(namePlaceholder: string, legacyAutoKey = false): ElementSpec[] {
  const legacy = legacyAutoKey ? { legacyAutoKey: true } : {};
  return [
    { kind: 'text', key: 'name', label: 'Name', placeholder: namePlaceholder, ...legacy },
    { kind: 'text', key: 'id', label: 'ID Number', placeholder: 'ID number', ...legacy },
    { kind: 'text', key: 'email', label: 'Email', placeholder: 'Email address', ...legacy },
  ];
}

/**
 * A list of rows that each company or trust keeps: it starts empty, its
 * add button appends an empty row and "Remove" takes one out. Rebuilt
 * from the stored rows, empty ones included.
 */
function rows(
  path: string,
  addLabel: string,
  item: readonly ElementSpec[],
  more: Partial<CollectedListSpec> = {},
): CollectedListSpec {
  return {
    kind: 'collected',
    path,
    rebuild: { limit: ANY_INDEX, present: true, none: 'clear' },
    removeLabel: 'Remove',
    addLabel,
    itemName: addLabel.replace(/^\+ Add /, ''),
    item,
    ...more,
  };
}

/** The summary rows of a trust: category, name or description, value. Earlier versions kept them under automatic keys. */
function summaryRows(side: 'assets' | 'liabilities', categories: string[], namePlaceholder: string): CollectedListSpec {
  const noun = side === 'assets' ? 'Asset' : 'Liability';
  return rows(
    TRUST_SUMMARY_LISTS[side],
    `+ Add ${noun}`,
    [
      {
        kind: 'select',
        key: 'category',
        label: 'Category',
        prompt: 'Select Category',
        options: plainOptions(...categories),
        legacyAutoKey: true,
      },
      { kind: 'text', key: 'name', label: 'Name/Description', placeholder: namePlaceholder, legacyAutoKey: true },
      {
        kind: 'text',
        key: 'value',
        label: 'Value ($)',
        inputType: 'number',
        placeholder: 'e.g., 10000',
        legacyAutoKey: true,
      },
    ],
    { removeLabel: `Remove ${noun}`, legacyLength: 'auto' },
  );
}

/** Companies, partnerships and trusts: as many as their count, 1 to 5. */
function counted(
  path: string,
  countKey: string,
  countLabel: string,
  itemTitle: string,
  shownBy: string,
  item: ElementSpec[],
): CountListSpec {
  return {
    kind: 'list',
    when: shownWhen(shownBy),
    path,
    countKey,
    countLabel,
    countOptions: COUNTS_1_TO_5,
    countFallback: 1,
    itemTitle,
    item,
  };
}

const COMPANY: ElementSpec[] = [
  { kind: 'text', key: 'companyName', label: 'Company Name', placeholder: 'Company name' },
  { kind: 'text', key: 'irdNumber', label: 'IRD Number', placeholder: 'IRD number' },
  { kind: 'text', key: 'companyNumber', label: 'Company Number', placeholder: 'Company number' },
  { kind: 'text', key: 'registeredAddress', label: 'Registered Office Address', placeholder: 'Registered office address' },
  { kind: 'text', key: 'businessAddress', label: 'Business Address', placeholder: 'Business address' },
  { kind: 'text', key: 'contactInfo', label: 'Contact Information', placeholder: 'Contact information' },
  { kind: 'heading', text: 'Directors' },
  rows('directors', '+ Add Director', personRow('Director name')),
  { kind: 'heading', text: 'Shareholders' },
  rows('shareholders', '+ Add Shareholder', personRow('Shareholder name')),
  { kind: 'heading', text: 'Documents' },
  {
    kind: 'upload',
    label: 'Certificate of Incorporation',
    folder: 'Business',
    documentKey: ([company]) => `company-${company}-certificate-of-incorporation`,
  },
  {
    kind: 'upload',
    label: 'Company Constitution',
    folder: 'Business',
    documentKey: ([company]) => `company-${company}-company-constitution`,
  },
  {
    kind: 'upload',
    label: 'Shareholder Agreement',
    folder: 'Business',
    documentKey: ([company]) => `company-${company}-shareholder-agreement`,
  },
];

const PARTNERSHIP: ElementSpec[] = [
  { kind: 'text', key: 'name', label: 'Partnership Name', placeholder: 'Partnership name' },
  { kind: 'text', key: 'irdNumber', label: 'IRD Number', placeholder: 'IRD number' },
  { kind: 'text', key: 'address', label: 'Business Address', placeholder: 'Business address' },
  { kind: 'text', key: 'contactInfo', label: 'Contact Information', placeholder: 'Contact information' },
  { kind: 'heading', text: 'Partners' },
  // The first partner always stands; "+ Add Partner" appends more.
  rows('partners', '+ Add Partner', personRow('Partner name'), { fixed: 1, legacyLength: 1 }),
  { kind: 'upload', label: 'Partnership Agreement', folder: 'Business', documentKey: 'partnership-agreement' },
];

const TRUST: ElementSpec[] = [
  { kind: 'text', key: 'name', label: 'Name of Trust', placeholder: 'e.g., Smith Family Trust' },
  { kind: 'date', key: 'dateEstablished', label: 'Date Established' },
  { kind: 'text', key: 'purpose', label: 'Purpose', placeholder: 'e.g., Investment, Retirement' },
  { kind: 'text', key: 'irdNumber', label: 'IRD Number', placeholder: 'e.g., 123456789' },
  { kind: 'text', key: 'assets', label: 'Assets', placeholder: 'e.g., Real Estate, Investments' },
  { kind: 'text', key: 'address', label: 'Address', placeholder: 'e.g., 123 Main St, Auckland' },
  { kind: 'text', key: 'administrator', label: 'Administrator', placeholder: 'e.g., John Smith' },
  { kind: 'text', key: 'settlor', label: 'Settlor', placeholder: 'e.g., Jane Smith' },
  { kind: 'text', key: 'settlorIrdNumber', label: 'Settlor IRD Number', placeholder: 'e.g., 123456789' },
  { kind: 'heading', text: 'Trustees' },
  rows('trustees', '+ Add Trustee', personRow('Trustee name')),
  { kind: 'heading', text: 'Beneficiaries' },
  // Earlier versions kept the beneficiaries under automatic keys.
  rows('beneficiaries', '+ Add Beneficiary', personRow('Beneficiary name', true), { legacyLength: 'auto' }),
  { kind: 'heading', text: 'Bank Accounts' },
  // One answer for all the trusts: the buttons of every trust form one radio group.
  {
    kind: 'radio',
    key: 'business.hasBankAccounts',
    sharedKey: true,
    label: 'Does this trust have bank accounts?',
    options: YES_NO,
  },
  {
    kind: 'group',
    when: shownWhen('business.hasBankAccounts'),
    children: [
      { kind: 'select', key: 'bank1', label: 'Bank 1', prompt: 'Select Bank', options: BANKS },
      { kind: 'text', key: 'accountsCount', label: 'Number of Accounts', placeholder: '1' },
      // Further banks: "+ Add Bank Account" appends Bank 2, Bank 3 ...
      rows(
        'bankAccounts',
        '+ Add Bank Account',
        [
          { kind: 'select', key: 'bank', label: 'Bank {n}', prompt: 'Select Bank', options: BANKS },
          { kind: 'text', key: 'accountsCount', label: 'Number of Accounts', placeholder: '1' },
        ],
        { numberFrom: 2, legacyLength: 0 },
      ),
    ],
  },
  { kind: 'heading', text: 'Business Loans' },
  {
    kind: 'radio',
    key: 'business.hasLoans',
    sharedKey: true,
    label: 'Does this trust have any business loans?',
    options: YES_NO,
  },
  rows(
    'loans',
    '+ Add Loan',
    [
      {
        kind: 'select',
        key: 'provider',
        label: 'Loan {n} Provider',
        options: plainOptions('Select Provider', 'ANZ', 'ASB', 'BNZ', 'Westpac'),
        legacyAutoKey: true,
      },
      { kind: 'text', key: 'currentBalance', label: 'Current Balance', placeholder: 'e.g., 10000', legacyAutoKey: true },
    ],
    { when: shownWhen('business.hasLoans'), fixed: 1, legacyLength: 1 },
  ),
  { kind: 'heading', text: 'GST Registration' },
  {
    kind: 'radio',
    key: 'business.isGstRegisteredTrust',
    sharedKey: true,
    label: 'Is this trust GST registered?',
    options: YES_NO,
  },
  {
    kind: 'group',
    when: shownWhen('business.isGstRegisteredTrust'),
    children: [
      {
        kind: 'select',
        key: 'gstFilingBasis',
        label: 'GST Filing Basis',
        options: plainOptions('Select Filing Basis', 'Invoice', 'Payments', 'Hybrid'),
        legacyAutoKey: true,
      },
      {
        kind: 'select',
        key: 'gstFilingFrequency',
        label: 'GST Filing Frequency',
        options: plainOptions('Select Filing Frequency', 'Monthly', 'Two-monthly', 'Six-monthly'),
        legacyAutoKey: true,
      },
    ],
  },
  { kind: 'heading', text: 'Business Advisors' },
  rows(
    'advisors',
    '+ Add Business Advisor',
    [
      {
        kind: 'select',
        key: 'type',
        label: 'Advisor {n} Type',
        options: plainOptions('Select Type', 'Accountant', 'Lawyer', 'Financial Advisor', 'Tax Advisor'),
        legacyAutoKey: true,
      },
      { kind: 'text', key: 'name', label: 'Name', placeholder: 'e.g., John Smith', legacyAutoKey: true },
      {
        kind: 'text',
        key: 'contactInfo',
        label: 'Contact Information',
        placeholder: 'e.g., john@example.com, 021 123 4567',
        legacyAutoKey: true,
      },
    ],
    { fixed: 1, legacyLength: 1 },
  ),
  { kind: 'heading', text: 'Assets Summary' },
  summaryRows(
    'assets',
    ['Real Estate', 'Investments', 'Cash', 'Equipment', 'Inventory', 'Business Assets', 'Other'],
    'e.g., Office Building',
  ),
  { kind: 'heading', text: 'Liabilities Summary' },
  summaryRows('liabilities', ['Business Loan', 'Credit Card', 'Overdraft', 'Line of Credit', 'Other'], 'e.g., ANZ Business Loan'),
];

/**
 * `BusinessForm`, the panel of the view business. Every row below the first
 * is shown only while the person has a business. The stored values of
 * earlier versions' automatic keys are read by the registry (legacyAutoKeys).
 */
export const BUSINESS_PANEL: PanelSpec = {
  view: 'business',
  title: 'Business Information',
  text: 'Provide certain about your business for estate planning.',
  statement: [storedSource(BUSINESS_ASSETS_SOURCE), storedSource(BUSINESS_LIABILITIES_SOURCE)],
  elements: [
    {
      kind: 'radio',
      key: 'business.hasBusiness',
      label: 'Do you have any business?',
      options: YES_NO,
      accepts: { Yes: 'yes' },
    },
    {
      kind: 'block',
      title: 'Business Type',
      when: [{ key: 'business.hasBusiness', is: HAS_BUSINESS_ANSWERS }],
      children: [
        { kind: 'radio', key: 'business.isSelfEmployed', label: 'Self Employed', options: YES_NO },
        {
          kind: 'group',
          when: shownWhen('business.isSelfEmployed'),
          children: [
            { kind: 'text', key: 'business.selfEmployed.accNumber', label: 'Your ACC number', placeholder: 'Enter ACC number' },
            {
              kind: 'select',
              key: 'business.selfEmployed.accCoverage',
              label: 'Select ACC coverage',
              prompt: 'Select ACC coverage',
              options: [
                { value: 'work-cover-only', label: 'Work Cover Only' },
                { value: 'cover-plus', label: 'Cover Plus' },
                { value: 'cover-plus-extra', label: 'Cover Plus Extra' },
              ],
            },
            {
              kind: 'radio',
              key: 'business.hasIncomeProtection',
              label: 'Do you have income protection insurance?',
              options: YES_NO,
            },
            {
              kind: 'group',
              when: shownWhen('business.hasIncomeProtection'),
              children: [
                {
                  kind: 'text',
                  key: 'business.selfEmployed.incomeProtection.provider',
                  label: 'Insurance Provider',
                  placeholder: 'Insurance provider name',
                },
                {
                  kind: 'text',
                  key: 'business.selfEmployed.incomeProtection.policyNumber',
                  label: 'Insurance Policy Number',
                  placeholder: 'Policy number',
                },
              ],
            },
            {
              kind: 'textarea',
              key: 'business.selfEmployed.coverageDetails',
              label: 'Coverage details, or terms of cover and all',
              placeholder: 'Enter coverage details and terms',
            },
            { kind: 'radio', key: 'business.isGstRegistered', label: 'Are you GST registered?', options: YES_NO },
            {
              kind: 'group',
              when: shownWhen('business.isGstRegistered'),
              children: [
                {
                  kind: 'select',
                  key: 'business.selfEmployed.gstFilingBasis',
                  label: 'GST Filing Basis',
                  prompt: 'Select Filing Basis',
                  options: [
                    { value: 'invoice', label: 'Invoice' },
                    { value: 'payments', label: 'Payments' },
                    { value: 'hybrid', label: 'Hybrid' },
                  ],
                },
                {
                  kind: 'select',
                  key: 'business.selfEmployed.gstFilingFrequency',
                  label: 'GST Filing Frequency',
                  prompt: 'Select frequency',
                  options: [
                    { value: 'monthly', label: 'Monthly' },
                    { value: 'two-monthly', label: 'Two-monthly' },
                    { value: 'six-monthly', label: 'Six-monthly' },
                  ],
                },
              ],
            },
          ],
        },
        { kind: 'radio', key: 'business.isCompany', label: 'Company', options: YES_NO },
        counted(
          'business.companies',
          'business.companiesCount',
          'How many companies do you have?',
          'Company ',
          'business.isCompany',
          COMPANY,
        ),
        { kind: 'radio', key: 'business.isPartnership', label: 'Partnership', options: YES_NO },
        counted(
          'business.partnerships',
          'business.partnershipsCount',
          'How many partnerships do you have?',
          'Partnership ',
          'business.isPartnership',
          PARTNERSHIP,
        ),
        { kind: 'radio', key: 'business.isBusinessTrust', label: 'Business Trust', options: YES_NO },
        counted(
          'business.trusts',
          'business.businessTrustsCount',
          'How many business trusts do you have?',
          'Business Trust ',
          'business.isBusinessTrust',
          TRUST,
        ),
      ],
    },
    // Stored values under automatic keys that could not be read back into
    // their fields stay in the profile as they are.
    { kind: 'carry', prefix: '__auto__' },
  ],
};
