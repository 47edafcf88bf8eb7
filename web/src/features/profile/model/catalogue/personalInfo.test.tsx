import { cleanup } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { PERSONAL_INFO_PANEL } from './personalInfo';
import { PERSONAL_INFO_FIELDS } from './testing/fieldTables';
import { runCase, type PanelCase } from './testing/panelCases';
import { againstTable, fieldRows, listRows } from './testing/walkPanel';

afterEach(cleanup);

const CASES: PanelCase[] = [
  {
    name: 'a stored emergency count of "3" shows three contacts with their stored fields',
    stored: { 'personal.emergency.count': '3', 'personal.emergency.2.fullName': 'Kim' },
    collects: { 'personal.emergency.count': '3', 'personal.emergency.2.fullName': 'Kim' },
    check: (panel) => expect(panel.items(/^Emergency Contact \d$/)).toHaveLength(3),
  },
  {
    name: 'lowering the count from 3 to 1 drops the contacts behind the first',
    stored: { 'personal.emergency.count': '3', 'personal.emergency.0.fullName': 'Ana', 'personal.emergency.2.fullName': 'Kim' },
    act: (panel) => panel.choose('personal.emergency.count', '1'),
    collects: { 'personal.emergency.count': '1', 'personal.emergency.0.fullName': 'Ana' },
    absent: ['personal.emergency.1.', 'personal.emergency.2.'],
  },
];

describe('the personal information panel', () => {
  it('shows every field of its table', () => {
    const { actual, expected } = againstTable(PERSONAL_INFO_PANEL, PERSONAL_INFO_FIELDS);
    expect(actual).toEqual(expected);
    expect(listRows(PERSONAL_INFO_PANEL)).toEqual([
      {
        path: 'personal.emergency',
        kind: 'list',
        itemTitle: 'Emergency Contact ',
        countKey: 'personal.emergency.count',
        countFallback: 'current',
      },
    ]);
    expect(fieldRows(PERSONAL_INFO_PANEL).length).toBe(PERSONAL_INFO_FIELDS.length);
    const tours = PERSONAL_INFO_PANEL.elements.flatMap((element) =>
      element.kind === 'block' && element.tour ? [[element.title, element.tour]] : [],
    );
    expect(tours).toEqual([
      ['Basic Information', 'basic-info'],
      ['Contact Information', 'contact-info'],
      ['Identification', 'identity-docs'],
    ]);
  });

  it.each(CASES)('$name', async (row) => {
    await runCase(PERSONAL_INFO_PANEL, row);
  });
});
