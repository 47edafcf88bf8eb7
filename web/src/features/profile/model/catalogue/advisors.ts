import type { ChoiceOption, PanelSpec, TextByAnswer } from './types';

export const ADVISOR_TYPES: readonly ChoiceOption[] = [
  { value: 'accountant', label: 'Accountant' },
  { value: 'lawyer', label: 'Lawyer' },
  { value: 'financial-advisor', label: 'Financial Advisor' },
  { value: 'banker', label: 'Banker' },
  { value: 'insurance-broker', label: 'Insurance Broker' },
];

/** The rebuild reads the advisers at indices 0 to 19, so no more can be added. */
export const MAX_ADVISORS = 20;

/** A placeholder that follows the adviser's type: accountant, lawyer, financial-advisor, banker, insurance-broker, then no type. */
function byType(...texts: [string, string, string, string, string, string]): TextByAnswer {
  const [accountant, lawyer, financialAdvisor, banker, broker, otherwise] = texts;
  return {
    answer: 'type',
    local: true,
    byValue: { accountant, lawyer, 'financial-advisor': financialAdvisor, banker, 'insurance-broker': broker },
    otherwise,
  };
}

/** `AdvisorsForm`, the panel of the view advisors. */
export const ADVISORS_PANEL: PanelSpec = {
  view: 'advisors',
  title: 'Advisors',
  text: 'Add information about your advisors such as your accountant, lawyer, or financial advisor.',
  elements: [
    {
      kind: 'collected',
      path: 'advisors',
      initial: 1,
      // Rebuilt from the highest index (0 to 19) at which any of the
      // adviser's fields holds a value: an adviser with only a firm or a
      // phone number is kept as well.
      rebuild: { limit: MAX_ADVISORS, none: 'keep' },
      max: MAX_ADVISORS,
      maxNote: `You can record up to ${MAX_ADVISORS} advisors.`,
      itemTitle: {
        answer: 'type',
        local: true,
        byValue: Object.fromEntries(ADVISOR_TYPES.map((type) => [type.value, type.label])),
        otherwise: 'Advisor',
      },
      removeLabel: 'Remove',
      addLabel: '+ Add Another Advisor',
      item: [
        { kind: 'select', key: 'type', label: 'Type', prompt: 'Select advisor type', answer: true, options: ADVISOR_TYPES },
        {
          kind: 'text',
          key: 'name',
          label: 'Name',
          placeholder: byType(
            "Accountant's full name",
            "Lawyer's full name",
            "Advisor's full name",
            "Banker's full name",
            "Broker's full name",
            "Advisor's full name",
          ),
        },
        {
          kind: 'text',
          key: 'firm',
          label: 'Firm/Company',
          placeholder: byType(
            'Name of accounting firm',
            'Name of law firm',
            'Name of firm or company',
            'Name of bank',
            'Name of insurance company',
            'Name of firm or company',
          ),
        },
        {
          kind: 'text',
          key: 'phone',
          label: 'Phone Number',
          placeholder: byType(
            "Accountant's phone number",
            "Lawyer's phone number",
            "Advisor's phone number",
            "Banker's phone number",
            "Broker's phone number",
            "Advisor's phone number",
          ),
        },
        {
          kind: 'text',
          key: 'email',
          label: 'Email',
          placeholder: byType(
            "Accountant's email address",
            "Lawyer's email address",
            "Advisor's email address",
            "Banker's email address",
            "Broker's email address",
            "Advisor's email address",
          ),
        },
        {
          kind: 'text',
          key: 'contactPerson',
          label: 'Contact Person',
          placeholder: byType(
            'Primary contact at the firm',
            'Primary contact at the firm',
            'Primary contact at the firm',
            'Primary contact at the bank',
            'Primary contact at the company',
            'Primary contact at the firm',
          ),
        },
        { kind: 'text', key: 'clientCode', label: 'Client Code', placeholder: 'Your client code or reference number' },
        {
          kind: 'textarea',
          key: 'services',
          label: 'Services Provided',
          placeholder: byType(
            'e.g., Tax returns, estate planning, etc.',
            'e.g., Estate planning, family law, etc.',
            'e.g., Retirement planning, investment management, etc.',
            'e.g., Personal banking, mortgage, business banking, etc.',
            'e.g., Life insurance, home insurance, auto insurance, etc.',
            'e.g., Services provided',
          ),
        },
      ],
    },
  ],
};
