// The statement entries of the Information Profile's assets and loans, as
// pure functions of a flat profile: the assets and loans panels publish
// them from what they show, and the statement and the dashboard can compute
// them from the stored profile.
import { BANK_ACCOUNTS, readAssetLists, REAL_ESTATE_LIST } from './assetLists';
import type { StatementItem } from './profileData';

type Profile = Readonly<Record<string, unknown>>;
export type StatementEntry = Omit<StatementItem, 'source'>;

export const ASSETS_SOURCE = 'information-profile:assets';
export const LIABILITIES_SOURCE = 'information-profile:liabilities';

/**
 * A typed amount as a number: every character other than the digits, "."
 * and "-" is dropped and the rest read as a decimal number (its leading
 * part); an empty text, an empty rest or a rest that is no number gives 0.
 * "$350,000" gives 350000, "4.5%" gives 4.5, "n/a" gives 0.
 */
export function moneyValue(text: unknown): number {
  if (text === null || text === undefined) return 0;
  const rest = String(text).replace(/[^0-9.-]/g, '');
  if (rest === '') return 0;
  const value = Number.parseFloat(rest);
  return Number.isFinite(value) ? value : 0;
}

function text(profile: Profile, key: string): string {
  const value = profile[key];
  if (value === null || value === undefined) return '';
  return typeof value === 'string' ? value : String(value);
}

/** The first of the texts that is not empty. */
function firstFilled(...texts: string[]): string {
  return texts.find((candidate) => candidate !== '') ?? '';
}

/** 1 plus the highest index stored under `prefix` (its items have no gaps once read). */
function itemCount(profile: Profile, prefix: string): number {
  const head = `${prefix}.`;
  let count = 0;
  for (const key of Object.keys(profile)) {
    if (!key.startsWith(head)) continue;
    const match = /^(\d+)\./.exec(key.slice(head.length));
    if (match) count = Math.max(count, Number(match[1]) + 1);
  }
  return count;
}

function countOf(profile: Profile, countKey: string): number {
  const match = /^\s*(\d+)/.exec(text(profile, countKey));
  return match ? Number(match[1]) : 0;
}

interface EntryRule {
  list: string;
  id: string;
  category: (field: (name: string) => string) => string;
  name: (field: (name: string) => string, index: number, category: string) => string;
  description?: (field: (name: string) => string) => string;
  value: (field: (name: string) => string) => string;
}

function entriesOf(profile: Profile, rule: EntryRule, count: number, out: StatementEntry[]): void {
  for (let index = 0; index < count; index += 1) {
    const field = (name: string) => text(profile, `${rule.list}.${index}.${name}`);
    const category = rule.category(field);
    const entry: StatementEntry = {
      id: `${rule.id}${index}`,
      category,
      name: rule.name(field, index, category),
      value: moneyValue(rule.value(field)),
    };
    const description = rule.description?.(field) ?? '';
    if (description !== '') entry.description = description;
    out.push(entry);
  }
}

const fixed = (category: string) => () => category;

const ASSET_RULES: readonly EntryRule[] = [
  {
    list: 'assets.investments',
    id: 'investment-property-',
    category: fixed('Real Property'),
    name: (f, i) => firstFilled(f('address'), `Investment Property ${i + 1}`),
    description: (f) => f('propertyType'),
    value: (f) => firstFilled(f('estimatedValue'), f('purchasePrice')),
  },
  {
    list: 'assets.vehicles',
    id: 'vehicle-',
    category: fixed('Vehicles'),
    name: (f, i) => firstFilled(f('makeModel'), f('vehicleType'), `Vehicle ${i + 1}`),
    description: (f) => f('registrationNumber'),
    value: (f) => f('estimatedValue'),
  },
];

const LATER_ASSET_RULES: readonly EntryRule[] = [
  {
    list: 'assets.otherInvestments',
    id: 'investment-',
    category: fixed('Investments'),
    name: (f, i) => firstFilled(f('accountName'), f('investmentType'), `Investment ${i + 1}`),
    description: (f) => f('institution'),
    value: (f) => f('currentValue'),
  },
  {
    list: 'assets.kiwisaver',
    id: 'kiwisaver-',
    category: fixed('Investments'),
    name: (f, i) => firstFilled(f('provider'), `KiwiSaver ${i + 1}`),
    description: (f) => f('schemeType'),
    value: (f) => f('currentBalance'),
  },
  {
    list: 'assets.super',
    id: 'superannuation-',
    category: fixed('Investments'),
    name: (f, i) => firstFilled(f('fundName'), `Superannuation ${i + 1}`),
    description: (f) => f('membershipAccountNumber'),
    value: (f) => f('currentBalance'),
  },
  {
    list: 'assets.other',
    id: 'other-asset-',
    category: fixed('Personal Property'),
    name: (f, i) => firstFilled(f('assetType'), `Asset ${i + 1}`),
    description: (f) => f('assetDescription'),
    value: (f) => f('estimatedValue'),
  },
];

/** Only amounts above 0 make an entry. */
function kept(entries: StatementEntry[]): StatementEntry[] {
  return entries.filter((entry) => Number.isFinite(entry.value) && entry.value > 0);
}

/**
 * The assets' entries (source "information-profile:assets"), in the order
 * real estate (only while `owns-real-estate` is "yes"), investment
 * properties, vehicles, bank accounts, investments, KiwiSaver,
 * superannuation, other assets. The lists are read as the assets panel
 * reads them; ids keep the item's index, so they keep gaps where an item
 * made no entry.
 */
export function assetEntries(stored: Profile): StatementEntry[] {
  const profile = readAssetLists(stored);
  const entries: StatementEntry[] = [];
  if (profile['owns-real-estate'] === 'yes') {
    entriesOf(
      profile,
      {
        list: REAL_ESTATE_LIST,
        id: 'real-property-',
        category: fixed('Real Property'),
        name: (f, i) => firstFilled(f('address'), `Property ${i + 1}`),
        description: (f) => f('additionalNotes'),
        value: (f) => firstFilled(f('estimatedValue'), f('purchasePrice')),
      },
      itemCount(profile, REAL_ESTATE_LIST),
      entries,
    );
  }
  for (const rule of ASSET_RULES) entriesOf(profile, rule, countOf(profile, `${rule.list}.count`), entries);
  const banks = countOf(profile, 'assets.bank.count');
  for (let bank = 0; bank < banks; bank += 1) {
    const bankName = text(profile, `assets.bank.${bank}.bankName`);
    const accounts = `assets.bank.${bank}.${BANK_ACCOUNTS}`;
    entriesOf(
      profile,
      {
        list: accounts,
        id: `bank-${bank}-account-`,
        category: fixed('Bank Accounts'),
        name: (f, j) => firstFilled(f('accountName'), f('accountType'), bankName, `Bank Account ${j + 1}`),
        description: (f) => f('accountNumber'),
        value: (f) => f('balance'),
      },
      itemCount(profile, accounts),
      entries,
    );
  }
  for (const rule of LATER_ASSET_RULES) entriesOf(profile, rule, countOf(profile, `${rule.list}.count`), entries);
  return kept(entries);
}

const LIABILITY_RULES: readonly EntryRule[] = [
  {
    list: 'loans.mortgages',
    id: 'mortgage-',
    category: fixed('Mortgage'),
    name: (f, i) => firstFilled(f('propertyAddress'), f('lenderName'), `Mortgage ${i + 1}`),
    description: (f) => f('accountReferenceNumber'),
    value: (f) => firstFilled(f('currentBalance'), f('originalLoanAmount')),
  },
  {
    list: 'loans.personal',
    id: 'personal-loan-',
    category: fixed('Personal Loan'),
    name: (f, i) => firstFilled(f('loanPurpose'), f('lenderName'), `Personal Loan ${i + 1}`),
    description: (f) => f('accountReferenceNumber'),
    value: (f) => firstFilled(f('currentBalance'), f('originalLoanAmount')),
  },
  {
    list: 'loans.creditCards',
    id: 'credit-card-',
    category: fixed('Credit Card'),
    name: (f, i) => firstFilled(f('cardIssuer'), f('cardType'), `Credit Card ${i + 1}`),
    description: (f) => (f('lastFourDigits') === '' ? '' : `Ending ${f('lastFourDigits')}`),
    value: (f) => f('currentBalance'),
  },
  {
    list: 'loans.hirePurchase',
    id: 'hire-purchase-',
    category: fixed('Hire Purchase'),
    name: (f, i) => firstFilled(f('itemFinanced'), f('financeCompany'), `Hire Purchase ${i + 1}`),
    description: (f) => f('contractNumber'),
    value: (f) => firstFilled(f('currentBalance'), f('originalAmount')),
  },
  {
    list: 'loans.storeCards',
    id: 'other-liability-',
    category: (f) => firstFilled(f('typeOfLiability'), 'Other'),
    name: (f, i, category) => firstFilled(f('providerCreditor'), category, `Liability ${i + 1}`),
    description: (f) => f('accountReferenceNumber'),
    value: (f) => firstFilled(f('currentBalance'), f('creditLimitTotalAmount')),
  },
];

/**
 * The loans' entries (source "information-profile:liabilities"), in the
 * order mortgages, personal loans, credit cards, hire purchase, store cards
 * and other liabilities; each list as long as its count says.
 */
export function liabilityEntries(profile: Profile): StatementEntry[] {
  const entries: StatementEntry[] = [];
  for (const rule of LIABILITY_RULES) entriesOf(profile, rule, countOf(profile, `${rule.list}.count`), entries);
  return kept(entries);
}
