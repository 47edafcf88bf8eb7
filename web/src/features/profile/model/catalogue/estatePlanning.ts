import { SUMMARY_ROWS_READ, packTrustSummaries } from '../trustSummaries';
import {
  COUNTS_0_TO_5,
  COUNTS_1_TO_5,
  plainOptions,
  YES_NO,
  type CollectedListSpec,
  type PanelSpec,
  type ShowWhen,
} from './types';

const HAS_TRUSTS: readonly ShowWhen[] = [{ key: 'estatePlanning.hasFamilyTrusts', is: ['yes'] }];

/** The trust list holds at most as many trusts as its count offers. */
export const MAX_TRUSTS = 5;

function summaryRows(
  path: 'assets' | 'liabilities',
  noun: string,
  categories: string[],
  namePlaceholder: string,
  valuePlaceholder: string,
): CollectedListSpec {
  return {
    kind: 'collected',
    path,
    // Packed when the panel reads them: the rows' stored indices are not theirs on the panel.
    rebuild: { limit: SUMMARY_ROWS_READ, none: 'clear', selfHydrated: true },
    max: SUMMARY_ROWS_READ,
    maxNote: `A trust can list up to ${SUMMARY_ROWS_READ} ${path} in its summary.`,
    removeLabel: `Remove ${noun}`,
    addLabel: `+ Add ${noun}`,
    itemName: noun,
    item: [
      { kind: 'select', key: 'category', label: 'Category', prompt: 'Select Category', options: plainOptions(...categories) },
      { kind: 'text', key: 'name', label: 'Name/Description', placeholder: namePlaceholder },
      { kind: 'text', key: 'value', label: 'Value ($)', inputType: 'number', placeholder: valuePlaceholder },
    ],
  };
}

/** `EstatePlanningForm`, the panel of the view estate-planning. */
export const ESTATE_PLANNING_PANEL: PanelSpec = {
  view: 'estate-planning',
  title: 'Estate Planning',
  text: 'Document your estate planning documents and family trusts.',
  prepare: packTrustSummaries,
  elements: [
    {
      kind: 'block',
      title: 'Will & Estate Planning',
      children: [
        { kind: 'radio', key: 'estatePlanning.hasWill', label: 'Do you have a Will?', options: YES_NO },
        {
          kind: 'group',
          when: [{ key: 'estatePlanning.hasWill', is: ['yes'] }],
          children: [
            { kind: 'date', key: 'estatePlanning.willLastUpdate', label: 'Date of Last Will Update' },
            {
              kind: 'text',
              key: 'estatePlanning.willLocation',
              label: 'Location of Will',
              placeholder: "e.g., Safe deposit box, lawyer's office",
            },
            {
              kind: 'text',
              key: 'estatePlanning.willExecutors',
              label: 'Executor(s) of Will',
              placeholder: 'Names and contact information',
            },
            { kind: 'upload', label: 'Will Document', folder: 'Legal', documentKey: 'will' },
            {
              kind: 'textarea',
              key: 'estatePlanning.willAdditionalNotes',
              label: 'Additional Notes on Will',
              placeholder: 'Any additional information about your Will',
            },
          ],
        },
      ],
    },
    {
      kind: 'block',
      title: 'Powers of Attorney',
      children: [
        { kind: 'heading', text: 'Enduring Power of Attorney (EPA)' },
        { kind: 'radio', key: 'estatePlanning.hasEPA', label: 'Do you have an EPA?', options: YES_NO },
        {
          kind: 'group',
          when: [{ key: 'estatePlanning.hasEPA', is: ['yes'] }],
          children: [
            { kind: 'date', key: 'estatePlanning.epaDateExecuted', label: 'Date EPA was Executed' },
            {
              kind: 'textarea',
              key: 'estatePlanning.epaPropertyMatters',
              label: 'EPA for Property Matters',
              placeholder: 'Name and contact details of attorney for property matters',
            },
            {
              kind: 'textarea',
              key: 'estatePlanning.epaPersonalCare',
              label: 'EPA for Personal Care & Welfare',
              placeholder: 'Name and contact details of attorney for personal care',
            },
            {
              kind: 'text',
              key: 'estatePlanning.epaLocation',
              label: 'Location of EPA Documents',
              placeholder: 'Where the physical documents are stored',
            },
            { kind: 'upload', label: 'EPA Documents', folder: 'Legal', documentKey: 'power-of-attorney' },
          ],
        },
        { kind: 'heading', text: 'Ordinary Power of Attorney' },
        { kind: 'radio', key: 'estatePlanning.hasOrdinaryPOA', label: 'Do you have an Ordinary POA?', options: YES_NO },
        {
          kind: 'group',
          when: [{ key: 'estatePlanning.hasOrdinaryPOA', is: ['yes'] }],
          children: [
            { kind: 'date', key: 'estatePlanning.ordinaryPOADateExecuted', label: 'Date Ordinary POA was Executed' },
            {
              kind: 'textarea',
              key: 'estatePlanning.ordinaryPOAAttorneys',
              label: 'Attorney(s) Appointed',
              placeholder: 'Names and contact details of appointed attorney(s)',
            },
            {
              kind: 'textarea',
              key: 'estatePlanning.ordinaryPOAPowers',
              label: 'Powers Granted',
              placeholder: 'Specific powers granted to the attorney(s)',
            },
            {
              kind: 'text',
              key: 'estatePlanning.ordinaryPOADuration',
              label: 'Duration/Expiry',
              placeholder: 'When does this POA expire or special conditions',
            },
            {
              kind: 'text',
              key: 'estatePlanning.ordinaryPOALocation',
              label: 'Location of Documents',
              placeholder: 'Where the physical documents are stored',
            },
            { kind: 'upload', label: 'Ordinary POA Documents', folder: 'Legal', documentKey: 'ordinary-poa-documents' },
          ],
        },
      ],
    },
    {
      kind: 'block',
      title: 'Family Trusts',
      children: [
        { kind: 'radio', key: 'estatePlanning.hasFamilyTrusts', label: 'Do you have any family trusts?', options: YES_NO },
        {
          kind: 'list',
          when: HAS_TRUSTS,
          path: 'estatePlanning.trusts',
          countKey: 'estatePlanning.trustsCount',
          countLabel: 'How many family trusts do you have?',
          countOptions: COUNTS_0_TO_5,
          countFallback: 0,
          max: MAX_TRUSTS,
          maxNote: `You can record up to ${MAX_TRUSTS} family trusts.`,
          itemTitle: 'Trust ',
          removeLabel: 'Remove',
          addLabel: 'Add Another Trust',
          item: [
            { kind: 'text', key: 'trustName', label: 'Trust Name', placeholder: 'Full name of the trust' },
            { kind: 'date', key: 'dateEstablished', label: 'Date Established' },
            { kind: 'text', key: 'trustIRDNumber', label: 'Trust IRD Number', placeholder: 'Tax identification number' },
            {
              kind: 'text',
              key: 'trustPurpose',
              label: 'Trust Purpose',
              placeholder: 'e.g., Family protection, asset protection',
            },
            { kind: 'text', key: 'settlor', label: 'Settlor', placeholder: 'Full name of settlor' },
            { kind: 'heading', text: 'Trustees' },
            {
              kind: 'list',
              path: 'trustees',
              countKey: 'trusteesCount',
              countLabel: 'How many trustees?',
              countOptions: COUNTS_1_TO_5,
              countFallback: 1,
              itemTitle: 'Trustee ',
              removeLabel: 'Remove',
              item: [
                { kind: 'text', key: 'trusteeName', label: 'Trustee Name', placeholder: 'Full name' },
                {
                  kind: 'select',
                  key: 'trusteeType',
                  label: 'Trustee Type',
                  prompt: 'Select type',
                  options: [
                    { value: 'individual', label: 'Individual' },
                    { value: 'corporate', label: 'Corporate Trustee' },
                    { value: 'professional', label: 'Professional Trustee' },
                  ],
                },
                { kind: 'text', key: 'irdNumber', label: 'IRD Number', placeholder: "Trustee's IRD number" },
                { kind: 'text', key: 'trusteeContact', label: 'Trustee Contact', placeholder: 'Phone and email' },
              ],
            },
            { kind: 'heading', text: 'Beneficiaries' },
            {
              kind: 'list',
              path: 'beneficiaries',
              countKey: 'beneficiariesCount',
              countLabel: 'How many beneficiaries?',
              countOptions: COUNTS_1_TO_5,
              countFallback: 1,
              itemTitle: 'Beneficiary ',
              removeLabel: 'Remove',
              item: [
                { kind: 'text', key: 'beneficiaryName', label: 'Beneficiary Name', placeholder: 'Full name' },
                { kind: 'text', key: 'relationship', label: 'Relationship', placeholder: 'e.g., Child, spouse, etc.' },
                { kind: 'text', key: 'irdNumber', label: 'IRD Number', placeholder: "Beneficiary's IRD number" },
                {
                  kind: 'select',
                  key: 'typeOfBeneficiary',
                  label: 'Type of Beneficiary',
                  prompt: 'Select type',
                  options: [
                    { value: 'primary', label: 'Primary Beneficiary' },
                    { value: 'contingent', label: 'Contingent Beneficiary' },
                    { value: 'discretionary', label: 'Discretionary Beneficiary' },
                    { value: 'final', label: 'Final Beneficiary' },
                  ],
                },
              ],
            },
            { kind: 'heading', text: 'Assets Summary' },
            summaryRows(
              'assets',
              'Asset',
              ['Real Estate', 'Investments', 'Cash', 'Equipment', 'Business Assets', 'Other'],
              'e.g., Family Home',
              'e.g., 500000',
            ),
            { kind: 'heading', text: 'Liabilities Summary' },
            summaryRows(
              'liabilities',
              'Liability',
              ['Mortgage', 'Loan', 'Credit Card', 'Line of Credit', 'Other'],
              'e.g., Property Mortgage',
              'e.g., 200000',
            ),
            {
              kind: 'textarea',
              key: 'trustAssets',
              label: 'Trust Assets (Summary/Notes)',
              placeholder: 'Summary of major assets owned by the trust',
            },
            {
              kind: 'text',
              key: 'locationOfDocuments',
              label: 'Location of Trust Documents',
              placeholder: 'Where the trust deed and other documents are kept',
            },
            { kind: 'upload', label: 'Trust Documents', folder: 'Estate', documentKey: ([trust]) => `trust-${trust}-documents` },
          ],
        },
      ],
    },
  ],
};
