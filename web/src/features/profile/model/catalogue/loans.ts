import { LIABILITIES_SOURCE, storedSource } from '@/features/profile-data';
import { countList } from './listShapes';
import type { PanelSpec } from './types';

/** `LoansForm`, the panel of the view loans. Its lists follow their counts in the snapshot. */
export const LOANS_PANEL: PanelSpec = {
  view: 'loans',
  title: 'Loans & Liabilities',
  text: 'Document your loans and liabilities for comprehensive financial planning.',
  statement: storedSource(LIABILITIES_SOURCE),
  elements: [
    {
      kind: 'block',
      title: 'Mortgages',
      children: [
        countList('loans.mortgages', 'How many mortgages do you have?', 'Mortgage ', 'Add Another Mortgage', [
          { kind: 'text', key: 'lenderName', label: 'Lender Name', placeholder: 'Bank or financial institution' },
          { kind: 'text', key: 'propertyAddress', label: 'Property Address', placeholder: 'Address of mortgaged property' },
          { kind: 'text', key: 'accountReferenceNumber', label: 'Account/Reference Number', placeholder: 'Loan account number' },
          { kind: 'text', key: 'originalLoanAmount', label: 'Original Loan Amount', placeholder: '$500,000' },
          { kind: 'text', key: 'currentBalance', label: 'Current Balance', placeholder: '$350,000' },
          { kind: 'text', key: 'interestRate', label: 'Interest Rate', placeholder: '4.5%' },
          { kind: 'text', key: 'loanTerm', label: 'Loan Term', placeholder: '30 years' },
          { kind: 'text', key: 'monthlyPayment', label: 'Monthly Payment', placeholder: '$2,500' },
          { kind: 'date', key: 'startDate', label: 'Start Date' },
          {
            kind: 'select',
            key: 'typeOfMortgage',
            label: 'Type of Mortgage',
            prompt: 'Select type',
            options: [
              { value: 'fixed', label: 'Fixed Rate' },
              { value: 'variable', label: 'Variable Rate' },
              { value: 'interest-only', label: 'Interest Only' },
              { value: 'offset', label: 'Offset' },
              { value: 'split', label: 'Split Loan' },
            ],
          },
          {
            kind: 'textarea',
            key: 'insuranceDetails',
            label: 'Insurance Details',
            placeholder: 'Mortgage protection insurance details if applicable',
          },
        ]),
      ],
    },
    {
      kind: 'block',
      title: 'Personal Loans & Finance',
      children: [
        countList('loans.personal', 'How many personal loans do you have?', 'Personal Loan ', 'Add Another Personal Loan', [
          { kind: 'text', key: 'lenderName', label: 'Lender Name', placeholder: 'Bank or financial institution' },
          { kind: 'text', key: 'loanPurpose', label: 'Loan Purpose', placeholder: 'Car loan, home renovation' },
          { kind: 'text', key: 'accountReferenceNumber', label: 'Account/Reference Number', placeholder: 'Loan account number' },
          { kind: 'text', key: 'originalLoanAmount', label: 'Original Loan Amount', placeholder: '$25,000' },
          { kind: 'text', key: 'currentBalance', label: 'Current Balance', placeholder: '$15,000' },
          { kind: 'text', key: 'interestRate', label: 'Interest Rate', placeholder: '7.5%' },
          { kind: 'text', key: 'monthlyPayment', label: 'Monthly Payment', placeholder: '$450' },
          { kind: 'date', key: 'maturityDate', label: 'Maturity Date', future: true },
        ]),
      ],
    },
    {
      kind: 'block',
      title: 'Credit Cards',
      children: [
        countList('loans.creditCards', 'How many credit cards do you have?', 'Credit Card ', 'Add Another Credit Card', [
          { kind: 'text', key: 'cardIssuer', label: 'Card Issuer', placeholder: 'Bank or financial institution' },
          {
            kind: 'select',
            key: 'cardType',
            label: 'Card Type',
            prompt: 'Select type',
            options: [
              { value: 'visa', label: 'Visa' },
              { value: 'mastercard', label: 'Mastercard' },
              { value: 'amex', label: 'American Express' },
              { value: 'diners', label: 'Diners Club' },
              { value: 'store-card', label: 'Store Card' },
            ],
          },
          { kind: 'text', key: 'lastFourDigits', label: 'Last 4 Digits', placeholder: '1234' },
          { kind: 'text', key: 'nameOnCard', label: 'Name on Card', placeholder: 'Name as it appears on card' },
          { kind: 'text', key: 'creditLimit', label: 'Credit Limit', placeholder: '$10,000' },
          { kind: 'text', key: 'currentBalance', label: 'Current Balance', placeholder: '$2,500' },
          { kind: 'text', key: 'expiryDate', label: 'Expiry Date', placeholder: 'MM/YY' },
          {
            kind: 'textarea',
            key: 'additionalCardholders',
            label: 'Additional Cardholders',
            placeholder: 'Names of any additional cardholders',
          },
        ]),
      ],
    },
    {
      kind: 'block',
      title: 'Hire Purchase & Equipment Finance',
      children: [
        countList(
          'loans.hirePurchase',
          'How many hire purchase/equipment loans do you have?',
          'Hire Purchase/Equipment Finance ',
          'Add Another Hire Purchase Loan',
          [
            { kind: 'text', key: 'financeCompany', label: 'Finance Company', placeholder: 'Name of finance company' },
            { kind: 'text', key: 'itemFinanced', label: 'Item Financed', placeholder: 'Vehicle, equipment, etc.' },
            { kind: 'text', key: 'contractNumber', label: 'Contract Number', placeholder: 'Agreement/contract number' },
            { kind: 'text', key: 'originalAmount', label: 'Original Amount', placeholder: '$20,000' },
            { kind: 'text', key: 'currentBalance', label: 'Current Balance', placeholder: '$12,000' },
            { kind: 'text', key: 'monthlyPayment', label: 'Monthly Payment', placeholder: '$350' },
            { kind: 'date', key: 'startDate', label: 'Start Date' },
            { kind: 'date', key: 'endDate', label: 'End Date', future: true },
          ],
        ),
      ],
    },
    {
      kind: 'block',
      title: 'Store Cards & Other Liabilities',
      children: [
        countList(
          'loans.storeCards',
          'How many store cards and other liabilities do you have?',
          'Store Card/Other Liability ',
          'Add Another Store Card/Liability',
          [
            {
              kind: 'select',
              key: 'typeOfLiability',
              label: 'Type of Liability',
              prompt: 'Select type',
              options: [
                { value: 'store-card', label: 'Store Card' },
                { value: 'buy-now-pay-later', label: 'Buy Now Pay Later' },
                { value: 'layby', label: 'Layby' },
                { value: 'utility-bill', label: 'Utility Bill' },
                { value: 'tax-debt', label: 'Tax Debt' },
                { value: 'court-fine', label: 'Court Fine' },
                { value: 'other', label: 'Other' },
              ],
            },
            { kind: 'text', key: 'providerCreditor', label: 'Provider/Creditor', placeholder: 'Name of store or creditor' },
            { kind: 'text', key: 'accountReferenceNumber', label: 'Account/Reference Number', placeholder: 'Account number' },
            { kind: 'text', key: 'creditLimitTotalAmount', label: 'Credit Limit/Total Amount', placeholder: '$2,000' },
            { kind: 'text', key: 'currentBalance', label: 'Current Balance', placeholder: '$750' },
            { kind: 'text', key: 'repaymentDetails', label: 'Repayment Details', placeholder: '$50/week' },
          ],
        ),
      ],
    },
  ],
};
