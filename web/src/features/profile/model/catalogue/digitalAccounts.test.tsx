import { cleanup } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { DIGITAL_ACCOUNTS_PANEL } from './digitalAccounts';
import { DIGITAL_ACCOUNTS_FIELDS } from './testing/fieldTables';
import { runCase, type PanelCase } from './testing/panelCases';
import { againstTable, countListRows, listRows } from './testing/walkPanel';

afterEach(cleanup);

const LISTS: [string, string, string][] = [
  ['digital.email', 'Email Account ', 'Add Another Email Account'],
  ['digital.social', 'Online Account ', 'Add Another Online Account'],
  ['digital.financial', 'Financial App ', 'Add Another Financial App'],
  ['digital.gov', 'Government Portal ', 'Add Another Government Portal'],
  ['digital.cloud', 'Cloud Storage ', 'Add Another Cloud Storage Account'],
  ['digital.subscriptions', 'Subscription ', 'Add Another Subscription'],
  ['digital.crypto', 'Cryptocurrency Wallet/Account ', 'Add Another Cryptocurrency Wallet'],
  ['digital.devices', 'Device ', 'Add Another Device'],
  ['digital.security', 'Security System ', 'Add Another Security System'],
];

const CASES: PanelCase[] = [
  {
    name: 'a government portal count of "1" shows the stored security notes under the same key',
    stored: { 'digital.gov.count': '1', 'digital.gov.0.securityNotes': 'Authenticator app' },
    collects: { 'digital.gov.count': '1', 'digital.gov.0.securityNotes': 'Authenticator app' },
    check: (panel) => expect(panel.items(/^Government Portal \d$/)).toHaveLength(1),
  },
  {
    name: 'answering "no" to a password manager hides its name, e-mail and instructions',
    stored: { 'digital.usesPasswordManager': 'yes', 'digital.passwordManagerName': 'bitwarden' },
    act: (panel) => panel.choose('digital.usesPasswordManager', 'no'),
    collects: { 'digital.usesPasswordManager': 'no', 'digital.digitalLegacyPlan': '' },
    absent: ['digital.passwordManager'],
  },
  {
    name: 'a snapshot without a count empties the list (the count falls back to 0)',
    stored: { 'digital.devices.count': '2' },
    act: (panel) => panel.rerenderWith({ 'digital.email.count': '1' }),
    collects: { 'digital.devices.count': '0', 'digital.email.count': '1' },
    absent: ['digital.devices.0.'],
  },
  {
    name: '"Add Another" beyond 5 keeps every item across a new snapshot of the saved profile',
    stored: { 'digital.crypto.count': '5' },
    act: async (panel) => {
      panel.click('Add Another Cryptocurrency Wallet');
      panel.type('digital.crypto.5.exchangeWalletName', 'Ledger');
      panel.rerenderWith(panel.collected());
      await panel.settle();
    },
    collects: { 'digital.crypto.count': '6', 'digital.crypto.5.exchangeWalletName': 'Ledger' },
  },
];

describe('the digital accounts panel', () => {
  it('shows every field of its table', () => {
    const { actual, expected } = againstTable(DIGITAL_ACCOUNTS_PANEL, DIGITAL_ACCOUNTS_FIELDS);
    expect(actual).toEqual(expected);
    expect(listRows(DIGITAL_ACCOUNTS_PANEL)).toEqual(countListRows(LISTS, 0));
  });

  it.each(CASES)('$name', async (row) => {
    await runCase(DIGITAL_ACCOUNTS_PANEL, row);
  });
});
