import {
  BUSINESS_ITEM_ASSETS_SOURCE,
  BUSINESS_ITEM_LIABILITIES_SOURCE,
  BUSINESS_ITEM_LISTS,
  NEW_BUSINESS_ITEM,
  storedSource,
  type BusinessSide,
} from '@/features/profile-data';
import type { Profile } from '../formControls';
import { plainOptions, type CardFieldSpec, type ChoiceOption, type PanelSpec } from './types';

function named(value: unknown): value is string {
  return typeof value === 'string' && value.trim() !== '';
}

/** The names of a list stored under `<path>.<i>.<field>`, for i = 0, 1, 2 ... while the key is stored. */
function namesOf(profile: Readonly<Profile>, path: string, field: string): string[] {
  const names: string[] = [];
  for (let index = 0; `${path}.${index}.${field}` in profile; index += 1) {
    const value = profile[`${path}.${index}.${field}`];
    if (named(value)) names.push(value);
  }
  return names;
}

/**
 * The business names the assets and liabilities can belong to: the
 * companies, then the partnerships, then the business trusts, as the
 * snapshot holds them; names that are not text or are blank are skipped,
 * and a name that stands twice is offered once.
 */
export function businessNames(profile: Readonly<Profile>): string[] {
  const names = [
    ...namesOf(profile, 'business.companies', 'companyName'),
    ...namesOf(profile, 'business.partnerships', 'name'),
    ...namesOf(profile, 'business.trusts', 'name'),
  ];
  return [...new Set(names)];
}

const businessNameOptions = (profile: Readonly<Profile>): ChoiceOption[] =>
  businessNames(profile).map((name) => ({ value: name, label: name }));

interface ItemsPanel {
  view: 'business-assets' | 'business-liabilities';
  title: string;
  text: string;
  noun: readonly [one: string, many: string];
  addLabel: string;
  removedToast: string;
  emptyTitle: string;
  typeLabel: string;
  types: string[];
  /** The fields between the type and the ownership. */
  fields: CardFieldSpec[];
  ownershipLabel: string;
  ownershipHelp: string;
}

/**
 * The business assets and liabilities panels are twins: item cards grouped
 * by business name, each with its business, type, figures, ownership, the
 * user's share and notes, publishing the shares to the statement.
 */
function itemsPanel(side: BusinessSide, panel: ItemsPanel): PanelSpec {
  const list = BUSINESS_ITEM_LISTS[side];
  return {
    view: panel.view,
    title: panel.title,
    text: panel.text,
    statement: storedSource(side === 'assets' ? BUSINESS_ITEM_ASSETS_SOURCE : BUSINESS_ITEM_LIABILITIES_SOURCE),
    elements: [
      {
        kind: 'cards',
        path: list.path,
        groupBy: 'businessName',
        ungrouped: 'Unassigned',
        noun: panel.noun,
        titleField: list.type,
        untitled: 'Untitled',
        addLabel: panel.addLabel,
        deleteLabel: `Delete ${panel.noun[0]}`,
        removedToast: panel.removedToast,
        emptyTitle: panel.emptyTitle,
        emptyHint: `Click "${panel.addLabel}" to get started`,
        defaults: NEW_BUSINESS_ITEM,
        item: [
          {
            kind: 'pick',
            key: 'businessName',
            label: 'Business Name *',
            prompt: 'Select business',
            options: businessNameOptions,
            noOptions: '⚠️ No businesses found. Please add businesses in the Business tab first.',
          },
          { kind: 'pick', key: list.type, label: panel.typeLabel, prompt: 'Select type', options: plainOptions(...panel.types) },
          ...panel.fields,
          {
            kind: 'text',
            key: 'ownershipPercentage',
            label: panel.ownershipLabel,
            inputType: 'number',
            min: 0,
            max: 100,
            placeholder: '50',
            help: panel.ownershipHelp,
          },
          { kind: 'share', label: 'Your Share:', total: list.total, ownership: 'ownershipPercentage' },
          { kind: 'text', key: 'notes', label: 'Additional Notes', placeholder: 'Any additional information' },
        ],
      },
    ],
  };
}

/** `BusinessAssetsForm`, the panel of the view business-assets. */
export const BUSINESS_ASSETS_PANEL: PanelSpec = itemsPanel('assets', {
  view: 'business-assets',
  title: 'Business Assets',
  text: 'Track assets owned by your businesses with ownership percentages',
  noun: ['asset', 'assets'],
  addLabel: 'Add Asset',
  removedToast: 'Asset removed',
  emptyTitle: 'No business assets added yet',
  typeLabel: 'Asset Type *',
  types: [
    'Real Estate/Property',
    'Equipment & Machinery',
    'Inventory/Stock',
    'Intellectual Property',
    'Accounts Receivable',
    'Cash & Bank Accounts',
    'Investments',
    'Vehicles',
    'Furniture & Fixtures',
    'Other',
  ],
  fields: [
    { kind: 'text', key: 'description', label: 'Description', placeholder: 'e.g., Office building at 123 Main St' },
    { kind: 'text', key: 'totalValue', label: 'Total Asset Value *', inputType: 'number', placeholder: '2000000', dollar: true },
  ],
  ownershipLabel: 'Your Ownership %',
  ownershipHelp: 'Enter 100 for full ownership, 50 for 50/50 partnership',
});

/** `BusinessLiabilitiesForm`, the panel of the view business-liabilities. */
export const BUSINESS_LIABILITIES_PANEL: PanelSpec = itemsPanel('liabilities', {
  view: 'business-liabilities',
  title: 'Business Liabilities',
  text: 'Track debts and obligations from your businesses with ownership percentages',
  noun: ['liability', 'liabilities'],
  addLabel: 'Add Liability',
  removedToast: 'Liability removed',
  emptyTitle: 'No business liabilities added yet',
  typeLabel: 'Liability Type *',
  types: [
    'Business Loan',
    'Line of Credit',
    'Equipment Financing',
    'Commercial Mortgage',
    'Accounts Payable',
    'Tax Liabilities',
    'Lease Obligations',
    'Credit Card Debt',
    'Personal Guarantee',
    'Other',
  ],
  fields: [
    { kind: 'text', key: 'description', label: 'Description', placeholder: 'e.g., Commercial property mortgage' },
    { kind: 'text', key: 'creditor', label: 'Creditor/Lender', placeholder: 'e.g., ANZ Bank' },
    { kind: 'text', key: 'interestRate', label: 'Interest Rate', placeholder: '5.5' },
    { kind: 'text', key: 'totalAmount', label: 'Total Liability Amount *', inputType: 'number', placeholder: '500000' },
  ],
  ownershipLabel: 'Your Responsibility %',
  ownershipHelp: 'Your share of this liability',
});
