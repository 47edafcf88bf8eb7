import { cleanup, fireEvent, within } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { writeControlValue } from '../formControls';
import { ESTATE_PLANNING_PANEL } from './estatePlanning';
import { ESTATE_PLANNING_FIELDS } from './testing/fieldTables';
import { runCase, type PanelCase } from './testing/panelCases';
import { againstTable, listRows } from './testing/walkPanel';

afterEach(cleanup);

const TRUSTS = { 'estatePlanning.hasFamilyTrusts': 'yes' };
const trust = (panel: { items(heading: RegExp): HTMLElement[] }, n: number) => panel.items(new RegExp(`^Trust ${n}$`))[0];

const CASES: PanelCase[] = [
  {
    name: 'a trust count of "2" with a trustee count of "3" on the second shows two trusts, the second with three trustees',
    stored: { ...TRUSTS, 'estatePlanning.trustsCount': '2', 'estatePlanning.trusts.1.trusteesCount': '3' },
    collects: {
      'estatePlanning.trustsCount': '2',
      'estatePlanning.trusts.0.trusteesCount': '1',
      'estatePlanning.trusts.1.trusteesCount': '3',
      'estatePlanning.trusts.1.trustees.2.trusteeName': '',
      'estatePlanning.trusts.0.beneficiariesCount': '1',
    },
    absent: ['estatePlanning.trusts.0.trustees.1.'],
    check: (panel) => expect(within(trust(panel, 2)).getAllByRole('region', { name: /^Trustee \d of Trust 2$/ })).toHaveLength(3),
  },
  {
    name: 'summary assets stored at indices 0 and 2 come back as 0 and 1',
    stored: {
      ...TRUSTS,
      'estatePlanning.trustsCount': '1',
      'estatePlanning.trusts.0.assets.0.name': 'Home',
      'estatePlanning.trusts.0.assets.2.name': 'Bach',
      'estatePlanning.trusts.0.assets.2.value': '300000',
    },
    collects: {
      'estatePlanning.trusts.0.assets.0.name': 'Home',
      'estatePlanning.trusts.0.assets.1.name': 'Bach',
      'estatePlanning.trusts.0.assets.1.value': '300000',
    },
    absent: ['estatePlanning.trusts.0.assets.2.'],
  },
  {
    name: "packed summary rows take their values from the panel; the editor's loading writes pass them by",
    stored: {
      ...TRUSTS,
      'estatePlanning.trustsCount': '1',
      'estatePlanning.trusts.0.liabilities.0.name': '',
      'estatePlanning.trusts.0.liabilities.1.name': 'Mortgage',
      'estatePlanning.trusts.0.liabilities.1.category': 'Mortgage',
    },
    act: (panel) => {
      expect(writeControlValue(panel.container, panel.field('estatePlanning.trusts.0.liabilities.0.name'), '')).toBe(false);
      expect(writeControlValue(panel.container, panel.field('estatePlanning.trusts.0.trustName'), 'Written')).toBe(true);
    },
    collects: {
      'estatePlanning.trusts.0.trustName': 'Written',
      'estatePlanning.trusts.0.liabilities.0.name': 'Mortgage',
      'estatePlanning.trusts.0.liabilities.0.category': 'Mortgage',
    },
    absent: ['estatePlanning.trusts.0.liabilities.1.'],
  },
  {
    name: 'choosing 3 trustees on a trust with one shows three trustees at once',
    stored: { ...TRUSTS, 'estatePlanning.trustsCount': '1' },
    act: (panel) => panel.choose('estatePlanning.trusts.0.trusteesCount', '3'),
    collects: { 'estatePlanning.trusts.0.trusteesCount': '3', 'estatePlanning.trusts.0.trustees.2.trusteeName': '' },
  },
  {
    name: 'answering "no" to family trusts hides the whole trust section',
    stored: { ...TRUSTS, 'estatePlanning.trustsCount': '1', 'estatePlanning.trusts.0.trustName': 'Smith Trust' },
    act: (panel) => panel.choose('estatePlanning.hasFamilyTrusts', 'no'),
    collects: { 'estatePlanning.hasFamilyTrusts': 'no' },
    absent: ['estatePlanning.trusts.', 'estatePlanning.trustsCount'],
  },
  {
    name: 'at 5 trusts "Add Another Trust" is disabled with a note',
    stored: { ...TRUSTS, 'estatePlanning.trustsCount': '4' },
    act: (panel) => panel.click('Add Another Trust'),
    collects: { 'estatePlanning.trustsCount': '5' },
    check: (panel) => {
      expect((within(panel.container).getByRole('button', { name: 'Add Another Trust' }) as HTMLButtonElement).disabled).toBe(
        true,
      );
      expect(within(panel.container).getByText('You can record up to 5 family trusts.')).toBeTruthy();
    },
  },
  {
    name: 'a trust left without trustees or beneficiaries keeps its other fields',
    stored: { ...TRUSTS, 'estatePlanning.trustsCount': '1', 'estatePlanning.trusts.0.trustName': 'Smith Trust' },
    act: (panel) => {
      const only = trust(panel, 1);
      fireEvent.click(within(within(only).getByRole('region', { name: 'Trustee 1 of Trust 1' })).getByRole('button', { name: 'Remove Trustee 1 of Trust 1' }));
      fireEvent.click(
        within(within(only).getByRole('region', { name: 'Beneficiary 1 of Trust 1' })).getByRole('button', { name: 'Remove Beneficiary 1 of Trust 1' }),
      );
    },
    collects: {
      'estatePlanning.trustsCount': '1',
      'estatePlanning.trusts.0.trustName': 'Smith Trust',
      'estatePlanning.trusts.0.trusteesCount': '0',
      'estatePlanning.trusts.0.beneficiariesCount': '0',
    },
    absent: ['estatePlanning.trusts.0.trustees.', 'estatePlanning.trusts.0.beneficiaries.'],
  },
  {
    name: 'a new trust starts with one trustee, one beneficiary and no summary rows; rows are added and removed',
    stored: { ...TRUSTS, 'estatePlanning.trustsCount': '1', 'estatePlanning.trusts.0.assets.0.name': 'Home' },
    act: (panel) => {
      panel.click('Add Another Trust');
      const second = trust(panel, 2);
      expect(within(second).queryAllByRole('button', { name: /^Remove Asset/ })).toHaveLength(0);
      const first = trust(panel, 1);
      fireEvent.click(within(first).getByRole('button', { name: '+ Add Asset' }));
      fireEvent.click(within(first).getByRole('button', { name: '+ Add Asset' }));
      panel.type('estatePlanning.trusts.0.assets.2.name', 'Boat');
      fireEvent.click(within(first).getByRole('button', { name: 'Remove Asset 2 of Trust 1' }));
    },
    collects: {
      'estatePlanning.trustsCount': '2',
      'estatePlanning.trusts.1.trusteesCount': '1',
      'estatePlanning.trusts.1.trustees.0.trusteeName': '',
      'estatePlanning.trusts.1.beneficiariesCount': '1',
      'estatePlanning.trusts.0.assets.0.name': 'Home',
      'estatePlanning.trusts.0.assets.1.name': 'Boat',
    },
    absent: ['estatePlanning.trusts.1.assets.', 'estatePlanning.trusts.0.assets.2.'],
  },
];

describe('the estate planning panel', () => {
  it('shows every field of its table', () => {
    const { actual, expected } = againstTable(ESTATE_PLANNING_PANEL, ESTATE_PLANNING_FIELDS);
    expect(actual).toEqual(expected);
    expect(listRows(ESTATE_PLANNING_PANEL)).toEqual([
      {
        path: 'estatePlanning.trusts',
        kind: 'list',
        itemTitle: 'Trust ',
        removeLabel: 'Remove',
        addLabel: 'Add Another Trust',
        countKey: 'estatePlanning.trustsCount',
        countFallback: 0,
        max: 5,
      },
      {
        path: 'estatePlanning.trusts.<i>.trustees',
        kind: 'list',
        itemTitle: 'Trustee ',
        removeLabel: 'Remove',
        countKey: 'estatePlanning.trusts.<i>.trusteesCount',
        countFallback: 1,
      },
      {
        path: 'estatePlanning.trusts.<i>.beneficiaries',
        kind: 'list',
        itemTitle: 'Beneficiary ',
        removeLabel: 'Remove',
        countKey: 'estatePlanning.trusts.<i>.beneficiariesCount',
        countFallback: 1,
      },
      {
        path: 'estatePlanning.trusts.<i>.assets',
        kind: 'collected',
        removeLabel: 'Remove Asset',
        addLabel: '+ Add Asset',
        max: 20,
      },
      {
        path: 'estatePlanning.trusts.<i>.liabilities',
        kind: 'collected',
        removeLabel: 'Remove Liability',
        addLabel: '+ Add Liability',
        max: 20,
      },
    ]);
  });

  it.each(CASES)('$name', async (row) => {
    await runCase(ESTATE_PLANNING_PANEL, row);
  });
});
