import { describe, expect, it } from 'vitest';
import { readAssetLists } from './assetLists';
import { assetEntries, liabilityEntries, moneyValue } from './statementEntries';

describe('typed amounts', () => {
  it.each([
    ['$5,000', 5000],
    ['$350,000', 350000],
    ['4.5%', 4.5],
    ['n/a', 0],
    ['', 0],
    ['-', 0],
    ['$1,200.50 per month', 1200.5],
    ['-300', -300],
    ['1.2.3', 1.2],
    [null, 0],
    [undefined, 0],
    [2500, 2500],
  ] as const)('%s reads as %s', (text, value) => {
    expect(moneyValue(text)).toBe(value);
  });
});

describe('reading the assets lists', () => {
  it.each([
    {
      name: 'closes gaps and takes the larger of the stored count and the items found',
      stored: { 'assets.vehicles.0.makeModel': 'Corolla', 'assets.vehicles.3.makeModel': 'Hilux', 'assets.vehicles.count': '1' },
      read: { 'assets.vehicles.0.makeModel': 'Corolla', 'assets.vehicles.1.makeModel': 'Hilux', 'assets.vehicles.count': '2' },
    },
    {
      name: 'keeps a stored count above the items found, and reads a count that is no number as 0',
      stored: { 'assets.kiwisaver.count': '3', 'assets.super.count': 'many', 'assets.other.count': '-2' },
      read: { 'assets.kiwisaver.count': '3', 'assets.super.count': '0', 'assets.other.count': '0' },
    },
    {
      name: "moves each bank's accounts with their bank and closes their gaps",
      stored: {
        'assets.bank.count': '2',
        'assets.bank.0.bankName': 'ANZ',
        'assets.bank.2.bankName': 'ASB',
        'assets.bank.2.accounts.1.balance': '$10',
        'assets.bank.2.accounts.4.balance': null,
      },
      read: {
        'assets.bank.count': '2',
        'assets.bank.0.bankName': 'ANZ',
        'assets.bank.1.bankName': 'ASB',
        'assets.bank.1.accounts.0.balance': '$10',
        'assets.bank.1.accounts.1.balance': '',
      },
    },
    {
      name: 'takes the real-estate answer only when it is "yes" or "no"',
      stored: { 'owns-real-estate': 'maybe', 'assets.realEstate.5.address': '1 Road' },
      read: { 'assets.realEstate.0.address': '1 Road' },
    },
  ])('$name', ({ stored, read }) => {
    const result = readAssetLists(stored);
    // The lists the row does not mention read as empty, with the count "0".
    for (const key of Object.keys(result))
      if (key.endsWith('.count') && result[key] === '0' && !(key in read)) delete result[key];
    expect(result).toEqual(read);
  });
});

describe('statement entries', () => {
  it('lists the assets in table order, with names, descriptions and values by their rules', () => {
    const entries = assetEntries({
      'owns-real-estate': 'yes',
      'assets.realEstate.0.address': '1 Road',
      'assets.realEstate.0.purchasePrice': '$450,000',
      'assets.realEstate.0.additionalNotes': 'Family home',
      'assets.realEstate.1.estimatedValue': 'n/a',
      'assets.investments.count': '1',
      'assets.investments.0.estimatedValue': '$400,000',
      'assets.investments.0.propertyType': 'house',
      'assets.vehicles.count': '2',
      'assets.vehicles.0.vehicleType': 'car',
      'assets.vehicles.0.estimatedValue': '$25,000',
      'assets.vehicles.1.estimatedValue': '$9,000',
      'assets.vehicles.1.registrationNumber': 'ABC123',
      'assets.bank.count': '1',
      'assets.bank.0.bankName': 'ANZ',
      'assets.bank.0.accounts.0.balance': '$5,000',
      'assets.bank.0.accounts.1.accountType': 'savings',
      'assets.bank.0.accounts.1.balance': '$100',
      'assets.otherInvestments.count': '1',
      'assets.otherInvestments.0.currentValue': '$50,000',
      'assets.kiwisaver.count': '1',
      'assets.kiwisaver.0.provider': 'anz',
      'assets.kiwisaver.0.currentBalance': '$25,000',
      'assets.super.count': '1',
      'assets.super.0.currentBalance': '$100,000',
      'assets.other.count': '1',
      'assets.other.0.assetDescription': 'Ring',
      'assets.other.0.estimatedValue': '$5,000',
    });
    expect(entries).toEqual([
      { id: 'real-property-0', category: 'Real Property', name: '1 Road', description: 'Family home', value: 450000 },
      {
        id: 'investment-property-0',
        category: 'Real Property',
        name: 'Investment Property 1',
        description: 'house',
        value: 400000,
      },
      { id: 'vehicle-0', category: 'Vehicles', name: 'car', value: 25000 },
      { id: 'vehicle-1', category: 'Vehicles', name: 'Vehicle 2', description: 'ABC123', value: 9000 },
      { id: 'bank-0-account-0', category: 'Bank Accounts', name: 'ANZ', value: 5000 },
      { id: 'bank-0-account-1', category: 'Bank Accounts', name: 'savings', value: 100 },
      { id: 'investment-0', category: 'Investments', name: 'Investment 1', value: 50000 },
      { id: 'kiwisaver-0', category: 'Investments', name: 'anz', value: 25000 },
      { id: 'superannuation-0', category: 'Investments', name: 'Superannuation 1', value: 100000 },
      { id: 'other-asset-0', category: 'Personal Property', name: 'Asset 1', description: 'Ring', value: 5000 },
    ]);
  });

  it('leaves out real estate unless the answer is "yes", and every amount that is not above 0', () => {
    expect(
      assetEntries({
        'owns-real-estate': 'no',
        'assets.realEstate.0.estimatedValue': '$500,000',
        'assets.vehicles.count': '2',
        'assets.vehicles.0.estimatedValue': 'n/a',
        'assets.vehicles.1.estimatedValue': '-5',
      }),
    ).toEqual([]);
  });

  it('lists the liabilities with their rules, each list as long as its count', () => {
    const entries = liabilityEntries({
      'loans.mortgages.count': '2',
      'loans.mortgages.0.lenderName': 'ASB',
      'loans.mortgages.0.originalLoanAmount': '$500,000',
      'loans.personal.count': '1',
      'loans.personal.0.loanPurpose': 'Car',
      'loans.personal.0.currentBalance': '$15,000',
      'loans.personal.1.currentBalance': '$99',
      'loans.creditCards.count': '1',
      'loans.creditCards.0.cardType': 'visa',
      'loans.creditCards.0.lastFourDigits': '1234',
      'loans.creditCards.0.currentBalance': '$2,500',
      'loans.hirePurchase.count': '1',
      'loans.hirePurchase.0.financeCompany': 'UDC',
      'loans.hirePurchase.0.contractNumber': 'C-1',
      'loans.hirePurchase.0.originalAmount': '$20,000',
      'loans.storeCards.count': '2',
      'loans.storeCards.0.creditLimitTotalAmount': '$2,000',
      'loans.storeCards.1.typeOfLiability': 'tax-debt',
      'loans.storeCards.1.currentBalance': '$750',
      'loans.storeCards.1.accountReferenceNumber': 'IRD',
    });
    expect(entries).toEqual([
      { id: 'mortgage-0', category: 'Mortgage', name: 'ASB', value: 500000 },
      { id: 'personal-loan-0', category: 'Personal Loan', name: 'Car', value: 15000 },
      { id: 'credit-card-0', category: 'Credit Card', name: 'visa', description: 'Ending 1234', value: 2500 },
      { id: 'hire-purchase-0', category: 'Hire Purchase', name: 'UDC', description: 'C-1', value: 20000 },
      { id: 'other-liability-0', category: 'Other', name: 'Other', value: 2000 },
      { id: 'other-liability-1', category: 'tax-debt', name: 'tax-debt', description: 'IRD', value: 750 },
    ]);
  });
});
