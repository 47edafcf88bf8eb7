import { cleanup, within } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { FINAL_WISHES_PANEL } from './finalWishes';
import { FINAL_WISHES_FIELDS } from './testing/fieldTables';
import { runCase, type PanelCase } from './testing/panelCases';
import { againstTable, listRows } from './testing/walkPanel';

afterEach(cleanup);

const CASES: PanelCase[] = [
  {
    name: 'flowers and donations answered "both" shows the charities and the flower types',
    stored: { 'finalWishes.flowersAndDonations': 'both', 'finalWishes.preferredFlowerTypes': 'Lilies' },
    collects: { 'finalWishes.preferredCharitiesForDonations': '', 'finalWishes.preferredFlowerTypes': 'Lilies' },
  },
  {
    name: 'burial shows the cemetery and not the ashes; cremation the other way round',
    stored: { 'finalWishes.bodyDispositionPreference': 'burial', 'finalWishes.cemeteryPreference': 'Karori' },
    act: (panel) => panel.choose('finalWishes.bodyDispositionPreference', 'cremation'),
    collects: { 'finalWishes.dispositionOfAshes': '' },
    absent: ['finalWishes.cemeteryPreference'],
  },
  {
    name: 'messages stored at indices 0 and 2 show three messages, the middle one empty',
    stored: { 'finalWishes.messages.0.recipient': 'Mum', 'finalWishes.messages.2.message': 'Thank you' },
    collects: {
      'finalWishes.messages.0.recipient': 'Mum',
      'finalWishes.messages.1.recipient': '',
      'finalWishes.messages.2.message': 'Thank you',
    },
    check: (panel) => expect(panel.items(/^Message \d+$/)).toHaveLength(3),
  },
  {
    name: 'with nothing stored there is no message until "Add Message"',
    stored: {},
    act: (panel) => {
      expect(panel.items(/^Message \d+$/)).toHaveLength(0);
      panel.click('Add Message');
    },
    collects: { 'finalWishes.messages.0.recipient': '', 'finalWishes.messages.0.message': '' },
    check: (panel) => expect(within(panel.container).getByRole('heading', { name: 'Specific Messages' })).toBeTruthy(),
  },
];

describe('the final wishes panel', () => {
  it('shows every field of its table', () => {
    const { actual, expected } = againstTable(FINAL_WISHES_PANEL, FINAL_WISHES_FIELDS);
    expect(actual).toEqual(expected);
    expect(listRows(FINAL_WISHES_PANEL)).toEqual([
      {
        path: 'finalWishes.messages',
        kind: 'collected',
        itemTitle: 'Message ',
        removeLabel: 'Remove',
        addLabel: 'Add Message',
        max: 20,
      },
    ]);
  });

  it.each(CASES)('$name', async (row) => {
    await runCase(FINAL_WISHES_PANEL, row);
  });
});
