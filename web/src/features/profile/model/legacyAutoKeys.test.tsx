import { act, cleanup, render } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { ProfileDataProvider } from '@/features/profile-data';
import { EditorEventsProvider, NO_EDITOR_EVENTS, EditorSnapshotProvider } from '../components/EditorSnapshot';
import { collectProfile, listFormControls, type Profile } from './formControls';
import { recoverAutoKeys } from './legacyAutoKeys';
import { PanelView, UploadBoxContext } from '../components/panel/PanelView';
import { CATALOGUE, panelsBefore } from './catalogue/registry';

afterEach(cleanup);

const PAGE = [...panelsBefore('business'), CATALOGUE.business!];
const recover = (profile: Profile) => recoverAutoKeys(profile, PAGE);

// A profile as earlier versions saved it. The positions were counted by
// hand: personal information 22 controls (positions 0 to 21), family
// members 3 (22 to 24), insurance 22 (25 to 46); then the business panel:
// its answer (47, 48), the four kinds of business (49 to 56), the trust
// count (57), the trust's nine fields (58 to 66), one beneficiary (67 to
// 69), the three trust answers (70 to 75), one adviser (76 to 78), one
// summary asset (79 to 81) and one summary liability (82 to 84).
const ANSWERS = {
  'business.hasBusiness': 'yes',
  'business.isSelfEmployed': 'no',
  'business.isBusinessTrust': 'yes',
  'business.businessTrustsCount': '1',
  'business.trusts.0.name': 'Smith Trust',
  'business.hasBankAccounts': 'no',
  'business.hasLoans': 'no',
  'business.isGstRegisteredTrust': 'no',
};
const AUTO: Record<number, string> = {
  67: 'Ben Smith',
  68: 'AB123',
  69: 'ben@example.test',
  76: 'Accountant',
  77: 'Alice Ledger',
  78: 'alice@example.test',
  79: 'Real Estate',
  80: 'Office',
  81: '900000',
  82: 'Business Loan',
  83: 'ANZ loan',
  84: '250000',
};
const RECOVERED = {
  'business.trusts.0.beneficiaries.0.name': 'Ben Smith',
  'business.trusts.0.beneficiaries.0.id': 'AB123',
  'business.trusts.0.beneficiaries.0.email': 'ben@example.test',
  'business.trusts.0.advisors.0.type': 'Accountant',
  'business.trusts.0.advisors.0.name': 'Alice Ledger',
  'business.trusts.0.advisors.0.contactInfo': 'alice@example.test',
  'business.trusts.0.assetsSummary.0.category': 'Real Estate',
  'business.trusts.0.assetsSummary.0.name': 'Office',
  'business.trusts.0.assetsSummary.0.value': '900000',
  'business.trusts.0.liabilitiesSummary.0.category': 'Business Loan',
  'business.trusts.0.liabilitiesSummary.0.name': 'ANZ loan',
  'business.trusts.0.liabilitiesSummary.0.value': '250000',
};

/** The automatic keys of the values, each at its position moved by `by`, but for the positions left out. */
function autoKeys(values: Record<number, string>, by = 0, leftOut: readonly number[] = []): Profile {
  return Object.fromEntries(
    Object.entries(values)
      .filter(([position]) => !leftOut.includes(Number(position)))
      .map(([position, value]) => [`__auto__${Number(position) + by}`, value]),
  );
}

// A fuller page: two trustees (stored under their names), a loan, two
// summary liabilities and no summary asset.
const FULLER_ANSWERS = {
  ...ANSWERS,
  'business.hasLoans': 'yes',
  'business.trusts.0.trustees.0.name': 'T1',
  'business.trusts.0.trustees.1.name': 'T2',
};
const FULLER_AUTO: Record<number, string> = {
  73: 'Ben',
  74: '',
  75: '',
  80: 'ANZ',
  81: '5000',
  84: 'Select Type',
  85: '',
  86: '',
  87: 'Overdraft',
  88: '',
  89: '100',
  90: 'Credit Card',
  91: 'Visa',
  92: '200',
};

/** An upload box that offers its file input, and one that shows its stored file (and has no control). */
function UploadArea() {
  return <input type="file" />;
}
function StoredFile() {
  return <p>stored file</p>;
}

/** The page of the editor up to the business panel, on a snapshot. */
async function renderPage(profile: Profile, boxesShowFiles = false): Promise<HTMLElement> {
  const view = render(
    <ProfileDataProvider>
      <EditorSnapshotProvider value={profile}>
        <EditorEventsProvider value={NO_EDITOR_EVENTS}>
          <UploadBoxContext.Provider value={boxesShowFiles ? StoredFile : UploadArea}>
            {PAGE.map((spec) => spec && <PanelView key={spec.view} spec={spec} />)}
          </UploadBoxContext.Provider>
        </EditorEventsProvider>
      </EditorSnapshotProvider>
    </ProfileDataProvider>,
  );
  await act(() => new Promise((resolve) => setTimeout(resolve, 20)));
  return view.container;
}

/** The controls that earlier versions showed without a name. */
const UNNAMED_EARLIER = /^business\.trusts\.\d+\.(?:(?:beneficiaries|loans|advisors|assetsSummary|liabilitiesSummary)\.\d+\.|gstFiling)/;

/**
 * A profile as earlier versions saved it: what the page holds for these
 * answers (a save stores every control on the page), without the keys of
 * the controls that had no name then, and with their automatic keys.
 */
async function savedEarlier(answers: Profile, auto: Profile): Promise<Profile> {
  const page = await renderPage(answers);
  const held = Object.entries(collectProfile(page)).filter(([key]) => !UNNAMED_EARLIER.test(key));
  cleanup();
  return { ...Object.fromEntries(held), ...auto };
}

interface Case {
  name: string;
  answers: Profile;
  auto: Profile;
  /** Keys added to the saved profile. */
  extra?: Profile;
  /** The upload boxes showed their stored files (so they had no file input). */
  boxesShowFiles?: boolean;
  recovered: Profile | null;
}

const CASES: Case[] = [
  { name: 'the page laid out as stored', answers: ANSWERS, auto: autoKeys(AUTO), recovered: RECOVERED },
  {
    name: 'a will answered "yes" whose box showed its file input',
    answers: { ...ANSWERS, will: 'yes' },
    auto: autoKeys(AUTO, 1),
    recovered: RECOVERED,
  },
  {
    name: 'a will answered "yes" whose box showed the stored file',
    answers: { ...ANSWERS, will: 'yes' },
    auto: autoKeys(AUTO),
    boxesShowFiles: true,
    recovered: RECOVERED,
  },
  {
    name: 'trustees, a loan and summary liabilities only',
    answers: FULLER_ANSWERS,
    auto: autoKeys(FULLER_AUTO),
    recovered: {
      'business.trusts.0.beneficiaries.0.name': 'Ben',
      'business.trusts.0.loans.0.provider': 'ANZ',
      'business.trusts.0.loans.0.currentBalance': '5000',
      'business.trusts.0.advisors.0.type': 'Select Type',
      'business.trusts.0.liabilitiesSummary.0.category': 'Overdraft',
      'business.trusts.0.liabilitiesSummary.1.name': 'Visa',
      'business.trusts.0.liabilitiesSummary.1.value': '200',
    },
  },
  // Rows of "Other" could be assets or liabilities: not one reading.
  { name: 'summary rows that fit either list', answers: ANSWERS, auto: autoKeys({ ...AUTO, 79: 'Other', 82: 'Other' }), recovered: null },
  { name: 'a key where a named control stood', answers: ANSWERS, auto: autoKeys({ ...AUTO, 70: 'x' }), recovered: null },
  { name: 'a key beyond the page', answers: ANSWERS, auto: autoKeys({ ...AUTO, 85: 'x' }), recovered: null },
  { name: 'a control without its key', answers: ANSWERS, auto: autoKeys(AUTO, 0, [78]), recovered: null },
  { name: 'a drop-down value it does not offer', answers: ANSWERS, auto: autoKeys({ ...AUTO, 76: 'Plumber' }), recovered: null },
  {
    name: 'keys moved by controls added above them later',
    answers: { ...ANSWERS, 'personal.emergency.count': '1' },
    auto: autoKeys(AUTO),
    recovered: null,
  },
  { name: 'a key the page never wrote', answers: ANSWERS, auto: { ...autoKeys(AUTO), __auto__007: 'x' }, recovered: null },
  {
    name: 'a value already stored under a name',
    answers: ANSWERS,
    auto: autoKeys(AUTO),
    extra: { 'business.trusts.0.beneficiaries.3.name': 'Kim' },
    recovered: null,
  },
  {
    name: 'a named control of the page without its key (a shared section alone)',
    answers: ANSWERS,
    auto: autoKeys(AUTO),
    extra: { 'personal.fullName': undefined },
    recovered: null,
  },
  { name: 'no business', answers: { ...ANSWERS, 'business.hasBusiness': 'no' }, auto: autoKeys(AUTO), recovered: null },
];

async function storedFor(row: Case): Promise<Profile> {
  const saved = { ...(await savedEarlier(row.answers, row.auto)), ...row.extra };
  return Object.fromEntries(Object.entries(saved).filter(([, value]) => value !== undefined));
}

/** The positions of the named controls among the page's controls. */
async function pagePositions(profile: Profile, boxesShowFiles?: boolean): Promise<Map<string, number>> {
  const positions = new Map<string, number>();
  listFormControls(await renderPage(profile, boxesShowFiles)).forEach((control, position) => {
    if (control.name && !positions.has(control.name)) positions.set(control.name, position);
  });
  return positions;
}

describe('values stored under automatic keys', () => {
  it.each(CASES)('$name', async (row) => {
    const stored = await storedFor(row);
    const read = recover(stored);
    if (row.recovered === null) {
      expect(read).toBe(stored);
      return;
    }
    expect(read).toEqual(expect.objectContaining(row.recovered));
    expect(Object.keys(read).filter((key) => key.startsWith('__auto__'))).toEqual([]);
    // Every value stored under an automatic key is somewhere under a name.
    const autoValues = Object.entries(stored).flatMap(([key, value]) => (key.startsWith('__auto__') ? [value] : []));
    expect(Object.values(read)).toEqual(expect.arrayContaining(autoValues));
    expect(Object.keys(read)).toHaveLength(Object.keys(stored).length);
  });

  it('leaves the profile as it is while a panel before them is missing from the catalogue', async () => {
    const stored = await storedFor(CASES[0]);
    expect(recoverAutoKeys(stored, PAGE)).not.toBe(stored);
    expect(recoverAutoKeys(stored, [undefined, ...PAGE.slice(1)])).toBe(stored);
  });

  it.each(CASES.filter((row) => row.recovered !== null))('puts each value where the page now shows that control: $name', async (row) => {
    const stored = await storedFor(row);
    const read = recover(stored);
    const positions = await pagePositions(read, row.boxesShowFiles);
    for (const [autoKey, value] of Object.entries(stored).filter(([key]) => key.startsWith('__auto__'))) {
      const position = Number(autoKey.slice('__auto__'.length));
      const shownThere = Object.entries(read).some(([name, shown]) => shown === value && positions.get(name) === position);
      expect(shownThere, `${autoKey} = ${JSON.stringify(value)}`).toBe(true);
    }
  });
});
