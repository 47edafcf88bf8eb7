import { PAYMENT_FREQUENCIES } from './choices';
import { YES_NO, type ElementSpec, type PanelSpec } from './types';

/** The kinds of policy, in the order of the panel: key word, question, description. */
export const INSURANCE_KINDS: readonly (readonly [kind: string, question: string, description: string])[] = [
  ['home', 'Do you have Home Insurance?', 'Home insurance covers damage to your home due to fire, storm, and natural disasters.'],
  [
    'contents',
    'Do you have Contents Insurance?',
    'Contents insurance protects your personal belongings and valuables from damage, theft, or loss.',
  ],
  ['life', 'Do you have Life Insurance?', 'Life insurance pays a lump sum, providing financial support for your loved ones.'],
  [
    'incomeProtection',
    'Do you have Income Protection Insurance?',
    "Income protection provides regular payments to replace part of your income if you can't work due to illness or injury.",
  ],
  [
    'tpd',
    'Do you have Total & Permanent Disability (TPD) Insurance?',
    'TPD insurance provides a lump sum payment if you become totally and permanently disabled.',
  ],
  [
    'trauma',
    'Do you have Trauma/Critical Illness Insurance?',
    "Trauma insurance pays a lump sum if you're diagnosed with a specific critical illness or medical condition, such as cancer, heart attack, or stroke.",
  ],
  [
    'health',
    'Do you have Health/Medical Insurance?',
    "Health insurance covers private medical costs, helping you pay for doctor's visits, specialists, and hospital stays.",
  ],
  [
    'travel',
    'Do you have Overseas Travel Insurance?',
    'Travel insurance provides a lump sum payment for help overseas in the event of an emergency, medical, or other unforeseen event.',
  ],
  [
    'mortgageProtection',
    'Do you have Mortgage Protection Insurance?',
    "Mortgage protection insurance pays your mortgage if you can't work due to illness, injury, or other unforeseen event.",
  ],
  [
    'pet',
    'Do you have Pet Insurance?',
    'Pet insurance covers veterinary costs, if your pet gets sick or injured, including routine care and emergencies.',
  ],
  [
    'landlord',
    'Do you have Landlord Insurance?',
    'Landlord insurance protects property owners against financial loss of rents, damage, and liability claims.',
  ],
];

function policyGroup([kind, question, description]: readonly [string, string, string]): ElementSpec {
  const answer = `insurance.${kind}.hasPolicy`;
  return {
    kind: 'block',
    children: [
      { kind: 'radio', key: answer, label: question, help: description, options: YES_NO },
      {
        kind: 'group',
        when: [{ key: answer, is: ['yes'] }],
        children: [
          {
            kind: 'text',
            key: `insurance.${kind}.provider`,
            label: 'Insurance Provider',
            placeholder: 'e.g., AA Insurance, AMI, Tower',
          },
          { kind: 'text', key: `insurance.${kind}.policyNumber`, label: 'Policy Number', placeholder: 'e.g., ABC12345' },
          {
            kind: 'text',
            key: `insurance.${kind}.premiumAmount`,
            label: 'Premium Amount',
            placeholder: 'e.g., $500.00 per month',
          },
          { kind: 'text', key: `insurance.${kind}.coverAmount`, label: 'Cover Amount', placeholder: 'e.g., $500,000' },
          {
            kind: 'select',
            key: `insurance.${kind}.premiumFrequency`,
            label: 'Premium Frequency',
            prompt: 'Select frequency',
            options: PAYMENT_FREQUENCIES,
          },
          {
            kind: 'textarea',
            key: `insurance.${kind}.notes`,
            label: 'Additional Notes',
            placeholder: 'Any relevant information about this policy',
          },
        ],
      },
    ],
  };
}

/** `InsuranceForm`, the panel of the view insurance. */
export const INSURANCE_PANEL: PanelSpec = {
  view: 'insurance',
  title: 'Insurance Information',
  text: 'Record your insurance policies to make it easier for loved ones to find and manage them when needed.',
  // The kinds' answers are set again on the radio buttons a turn after any of them changes.
  resyncRadios: 'insurance.',
  elements: INSURANCE_KINDS.map(policyGroup),
};
