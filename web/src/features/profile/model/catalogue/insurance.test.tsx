import { act, cleanup } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { INSURANCE_PANEL } from './insurance';
import { INSURANCE_FIELDS } from './testing/fieldTables';
import { runCase, type PanelCase } from './testing/panelCases';
import { againstTable, listRows } from './testing/walkPanel';

afterEach(cleanup);

const HOME_FIELDS = ['provider', 'policyNumber', 'premiumAmount', 'coverAmount', 'premiumFrequency', 'notes'];

const CASES: PanelCase[] = [
  {
    name: 'a kind answered "yes" shows its six fields with the stored values',
    stored: { 'insurance.home.hasPolicy': 'yes', 'insurance.home.provider': 'AMI', 'insurance.home.premiumFrequency': 'monthly' },
    collects: {
      'insurance.home.hasPolicy': 'yes',
      'insurance.home.provider': 'AMI',
      'insurance.home.premiumFrequency': 'monthly',
      'insurance.home.notes': '',
    },
    absent: ['insurance.life.'],
  },
  {
    name: 'answering "no" to Home Insurance hides its six fields',
    stored: { 'insurance.home.hasPolicy': 'yes', 'insurance.home.provider': 'AMI' },
    act: (panel) => panel.choose('insurance.home.hasPolicy', 'no'),
    collects: { 'insurance.home.hasPolicy': 'no' },
    absent: HOME_FIELDS.map((field) => `insurance.home.${field}`),
  },
  {
    name: "changing one kind's answer keeps text typed into another kind's field",
    stored: { 'insurance.home.hasPolicy': 'yes' },
    act: (panel) => {
      panel.type('insurance.home.provider', 'Tower');
      panel.choose('insurance.life.hasPolicy', 'yes');
    },
    collects: { 'insurance.home.provider': 'Tower', 'insurance.life.hasPolicy': 'yes', 'insurance.life.provider': '' },
  },
  {
    name: 'every radio button of the page named for a kind follows its answer on the next turn after any answer changes',
    stored: { 'insurance.home.hasPolicy': 'yes' },
    act: async (panel) => {
      // A button of the page that the panel does not render (in a form of
      // its own, so that it is a group of its own): only the re-sync sets it.
      const form = document.createElement('form');
      const stray = document.createElement('input');
      Object.assign(stray, { type: 'radio', name: 'insurance.home.hasPolicy', value: 'yes' });
      form.append(stray);
      document.body.append(form);
      const homeYes = panel.container.querySelector<HTMLInputElement>('input[name="insurance.home.hasPolicy"][value="yes"]')!;
      panel.choose('insurance.pet.hasPolicy', 'no');
      expect(stray.checked).toBe(false);
      await act(() => new Promise<void>((resolve) => setTimeout(resolve, 0)));
      expect([stray.checked, homeYes.checked]).toEqual([true, true]);
      form.remove();
    },
    collects: { 'insurance.home.hasPolicy': 'yes', 'insurance.pet.hasPolicy': 'no' },
  },
];

describe('the insurance panel', () => {
  it('shows every field of its table', () => {
    const { actual, expected } = againstTable(INSURANCE_PANEL, INSURANCE_FIELDS);
    expect(actual).toEqual(expected);
    expect(listRows(INSURANCE_PANEL)).toEqual([]);
    expect(INSURANCE_PANEL.resyncRadios).toBe('insurance.');
  });

  it.each(CASES)('$name', async (row) => {
    await runCase(INSURANCE_PANEL, row);
  });
});
