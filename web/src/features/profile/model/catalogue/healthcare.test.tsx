import { cleanup, fireEvent, within } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { HEALTHCARE_PANEL } from './healthcare';
import { HEALTHCARE_FIELDS } from './testing/fieldTables';
import { runCase, type PanelCase } from './testing/panelCases';
import { againstTable, countListRows, listRows } from './testing/walkPanel';

afterEach(cleanup);

const LISTS: [string, string, string][] = [
  ['healthcare.primaryCare', 'Primary Care Doctor ', 'Add Another Primary Care Provider'],
  ['healthcare.specialists', 'Medical Specialist ', 'Add Another Medical Specialist'],
  ['healthcare.medications', 'Medication ', 'Add Another Medication'],
  ['healthcare.allergies', 'Allergy/Reaction ', 'Add Another Allergy/Reaction'],
  ['healthcare.conditions', 'Medical Condition ', 'Add Another Medical Condition'],
  ['healthcare.surgeries', 'Surgery ', 'Add Another Surgery'],
  ['healthcare.hospitals', 'Preferred Hospital ', 'Add Another Preferred Hospital'],
];

function pickFrom(field: HTMLElement, list: string, option: string) {
  fireEvent.click(within(field).getByRole('combobox', { name: list }));
  fireEvent.click(within(field).getByRole('option', { name: option }));
}

const CASES: PanelCase[] = [
  {
    name: 'a medication count of "2" shows two; removing the first stores the second under index 0 with the count "1"',
    stored: {
      'healthcare.medications.count': '2',
      'healthcare.medications.0.medicationName': 'Aspirin',
      'healthcare.medications.1.medicationName': 'Metformin',
      'healthcare.medications.1.currentMedication': 'yes',
    },
    act: (panel) => {
      expect(panel.items(/^Medication \d$/)).toHaveLength(2);
      panel.click('Remove Medication 1');
    },
    collects: {
      'healthcare.medications.count': '1',
      'healthcare.medications.0.medicationName': 'Metformin',
      'healthcare.medications.0.currentMedication': 'yes',
    },
    absent: ['healthcare.medications.1.'],
  },
  {
    name: 'an organ donor answer of "undecided" keeps the donor details hidden',
    stored: { 'healthcare.isOrganDonor': 'undecided', 'healthcare.organDonorDetails': 'Kidneys' },
    collects: { 'healthcare.isOrganDonor': 'undecided' },
    absent: ['healthcare.organDonorDetails'],
  },
  {
    name: 'a medication end date two years ahead can be chosen, and 31 February cannot',
    stored: { 'healthcare.medications.count': '1' },
    act: (panel) => {
      const endDate = within(panel.items(/^Medication 1$/)[0]).getByText('End Date').parentElement!;
      const ahead = String(new Date().getFullYear() + 2);
      pickFrom(endDate, 'Select day', '31');
      pickFrom(endDate, 'Select month', 'February');
      pickFrom(endDate, 'Select year', ahead);
      // The day that February does not have moved to its last day.
      expect(within(endDate).getByRole('combobox', { name: 'Select day' }).textContent).toMatch(/^2[89]$/);
      fireEvent.click(within(endDate).getByRole('combobox', { name: 'Select day' }));
      expect(within(endDate).queryByRole('option', { name: '31' })).toBeNull();
    },
    check: (panel) => {
      const year = new Date().getFullYear() + 2;
      const leap = (year % 4 === 0 && year % 100 !== 0) || year % 400 === 0;
      expect(panel.collected()['healthcare.medications.0.endDate']).toBe(`${leap ? 29 : 28}/02/${year}`);
    },
  },
];

describe('the healthcare panel', () => {
  it('shows every field of its table', () => {
    const { actual, expected } = againstTable(HEALTHCARE_PANEL, HEALTHCARE_FIELDS);
    expect(actual).toEqual(expected);
    expect(listRows(HEALTHCARE_PANEL)).toEqual(countListRows(LISTS, 0));
  });

  it.each(CASES)('$name', async (row) => {
    await runCase(HEALTHCARE_PANEL, row);
  });
});
