import { act, cleanup, render } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { ProfileDataProvider } from '@/features/profile-data';
import { EditorEventsProvider, EditorSnapshotProvider } from '../EditorSnapshot';
import { listFormControls, type Profile } from '../formControls';
import { recoverAutoKeys } from './legacyAutoKeys';
import { PanelView, UploadBoxContext } from './PanelView';
import { CATALOGUE, panelsBefore } from './registry';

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
const FULLER = {
  ...ANSWERS,
  'business.hasLoans': 'yes',
  'business.trusts.0.trustees.0.name': 'T1',
  'business.trusts.0.trustees.0.id': '',
  'business.trusts.0.trustees.0.email': '',
  'business.trusts.0.trustees.1.name': 'T2',
  'business.trusts.0.trustees.1.id': '',
  'business.trusts.0.trustees.1.email': '',
  ...autoKeys({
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
  }),
};

const CASES: [name: string, stored: Profile, recovered: Profile | null][] = [
  ['the page laid out as stored', { ...ANSWERS, ...autoKeys(AUTO) }, RECOVERED],
  ['a will answered "yes" whose box showed its file input', { ...ANSWERS, will: 'yes', ...autoKeys(AUTO, 1) }, RECOVERED],
  ['a will answered "yes" whose box showed the stored file', { ...ANSWERS, will: 'yes', ...autoKeys(AUTO) }, RECOVERED],
  [
    'trustees, a loan and summary liabilities only',
    FULLER,
    {
      'business.trusts.0.beneficiaries.0.name': 'Ben',
      'business.trusts.0.loans.0.provider': 'ANZ',
      'business.trusts.0.loans.0.currentBalance': '5000',
      'business.trusts.0.advisors.0.type': 'Select Type',
      'business.trusts.0.liabilitiesSummary.0.category': 'Overdraft',
      'business.trusts.0.liabilitiesSummary.1.name': 'Visa',
      'business.trusts.0.liabilitiesSummary.1.value': '200',
    },
  ],
  // Rows of "Other" could be assets or liabilities: not one reading.
  ['summary rows that fit either list', { ...ANSWERS, ...autoKeys({ ...AUTO, 79: 'Other', 82: 'Other' }) }, null],
  ['a key where a named control stood', { ...ANSWERS, ...autoKeys({ ...AUTO, 70: 'x' }) }, null],
  ['a key beyond the page', { ...ANSWERS, ...autoKeys({ ...AUTO, 85: 'x' }) }, null],
  ['a control without its key', { ...ANSWERS, ...autoKeys(AUTO, 0, [78]) }, null],
  ['a drop-down value it does not offer', { ...ANSWERS, ...autoKeys({ ...AUTO, 76: 'Plumber' }) }, null],
  ['keys moved by controls added above them later', { ...ANSWERS, 'personal.emergency.count': '1', ...autoKeys(AUTO) }, null],
  ['a key the page never wrote', { ...ANSWERS, ...autoKeys(AUTO), __auto__007: 'x' }, null],
  ['a value already stored under a name', { ...ANSWERS, ...autoKeys(AUTO), 'business.trusts.0.beneficiaries.3.name': 'Kim' }, null],
  ['no business', { ...ANSWERS, 'business.hasBusiness': 'no', ...autoKeys(AUTO) }, null],
];

function UploadBoxStub() {
  return <input type="file" />;
}

/** The positions of the named controls among the page's controls, laid out with every upload box showing its file input. */
async function pagePositions(profile: Profile): Promise<Map<string, number>> {
  const view = render(
    <ProfileDataProvider>
      <EditorSnapshotProvider value={profile}>
        <EditorEventsProvider value={{ markEdited: () => {}, isHydrating: () => false }}>
          <UploadBoxContext.Provider value={UploadBoxStub}>
            {PAGE.map((spec) => spec && <PanelView key={spec.view} spec={spec} />)}
          </UploadBoxContext.Provider>
        </EditorEventsProvider>
      </EditorSnapshotProvider>
    </ProfileDataProvider>,
  );
  await act(() => new Promise((resolve) => setTimeout(resolve, 20)));
  const positions = new Map<string, number>();
  listFormControls(view.container).forEach((control, position) => {
    if (control.name && !positions.has(control.name)) positions.set(control.name, position);
  });
  return positions;
}

describe('values stored under automatic keys', () => {
  it.each(CASES)('%s', (_name, stored, recovered) => {
    const read = recover(stored);
    if (recovered === null) {
      expect(read).toBe(stored);
      return;
    }
    expect(read).toEqual(expect.objectContaining(recovered));
    expect(Object.keys(read).filter((key) => key.startsWith('__auto__'))).toEqual([]);
    // Every value stored under an automatic key is somewhere under a name.
    const autoValues = Object.entries(stored).flatMap(([key, value]) => (key.startsWith('__auto__') ? [value] : []));
    expect(Object.values(read)).toEqual(expect.arrayContaining(autoValues));
    expect(Object.keys(read)).toHaveLength(Object.keys(stored).length);
  });

  it('leaves the profile as it is while a panel before them is missing from the catalogue', () => {
    const stored = { ...ANSWERS, ...autoKeys(AUTO) };
    expect(recoverAutoKeys(stored, [undefined, ...PAGE.slice(1)])).toBe(stored);
  });

  it.each([
    ['the page laid out as stored', { ...ANSWERS, ...autoKeys(AUTO) }],
    ['a will answered "yes" whose box showed its file input', { ...ANSWERS, will: 'yes', ...autoKeys(AUTO, 1) }],
    ['trustees, a loan and summary liabilities only', FULLER],
  ])('puts each value where the page now shows that control: %s', async (_name, stored) => {
    const read = recover(stored);
    const moved = Object.entries(stored).filter(([key]) => key.startsWith('__auto__'));
    const positions = await pagePositions(read);
    for (const [autoKey, value] of moved) {
      const position = Number(autoKey.slice('__auto__'.length));
      const shownThere = Object.entries(read).some(([name, shown]) => shown === value && positions.get(name) === position);
      expect(shownThere, `${autoKey} = ${JSON.stringify(value)}`).toBe(true);
    }
  });
});
