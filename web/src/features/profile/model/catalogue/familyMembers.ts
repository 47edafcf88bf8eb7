import { RESIDENCY } from './choices';
import { COUNTS_0_TO_5, YES_NO, type PanelSpec, type ShowWhen } from './types';

const HAS_SPOUSE: readonly ShowWhen[] = [{ key: 'family.spouse.hasSpousePartner', is: ['yes'] }];

/** `FamilyMembersForm`, the panel of the view family-members. */
export const FAMILY_MEMBERS_PANEL: PanelSpec = {
  view: 'family-members',
  title: 'Family Members',
  text: 'Store all important information that your family and advisors may need.',
  elements: [
    {
      kind: 'block',
      title: 'Spouse or Partner',
      children: [
        { kind: 'radio', key: 'family.spouse.hasSpousePartner', label: 'Do you have a spouse/partner?', options: YES_NO },
        {
          kind: 'group',
          when: HAS_SPOUSE,
          children: [
            { kind: 'text', key: 'family.spouse.fullName', label: 'Full Name', placeholder: "Partner's Full Name" },
            { kind: 'text', key: 'family.spouse.placeOfBirth', label: 'Place of Birth', placeholder: 'Auckland, New Zealand' },
            { kind: 'text', key: 'family.spouse.mobile', label: 'Mobile Phone Number', placeholder: '027 123 4567' },
            {
              kind: 'text',
              key: 'family.spouse.address',
              label: 'Street Address (if different)',
              placeholder: 'Address (if different)',
            },
            {
              kind: 'select',
              key: 'family.spouse.citizenshipStatus',
              label: 'Citizenship/Residency Status',
              prompt: 'Select status',
              answer: true,
              options: RESIDENCY,
            },
            { kind: 'text', key: 'family.spouse.driversLicense', label: "Driver's License Number", placeholder: 'AB123456' },
            { kind: 'date', key: 'family.spouse.dateOfBirth', label: 'Date of Birth' },
            { kind: 'text', key: 'family.spouse.irdNumber', label: 'IRD Number', placeholder: '000-000-000' },
            { kind: 'text', key: 'family.spouse.email', label: 'Email Address', placeholder: 'partner@example.com' },
            { kind: 'text', key: 'family.spouse.passportNumber', label: 'Passport Number', placeholder: 'LA1234567' },
            {
              kind: 'text',
              key: 'family.spouse.driversLicenseVersion',
              label: "Driver's License Version Number",
              placeholder: '123',
            },
            { kind: 'radio', key: 'spouse-will', label: 'Does your spouse/partner have a Will?', options: YES_NO },
            {
              kind: 'upload',
              label: "Spouse/Partner's Will",
              folder: 'Family',
              documentKey: 'spouse-will',
              when: [{ key: 'spouse-will', is: ['yes'] }],
            },
            {
              kind: 'radio',
              key: 'family.spouse.hasPowerOfAttorney',
              label: 'Does your spouse/partner have a Power of Attorney (Ordinary or Enduring)?',
              options: YES_NO,
            },
            {
              kind: 'upload',
              label: "Spouse/Partner's Power of Attorney",
              folder: 'Family',
              documentKey: 'spouse-poa',
              when: [{ key: 'family.spouse.hasPowerOfAttorney', is: ['yes'] }],
            },
          ],
        },
      ],
    },
    {
      kind: 'block',
      title: 'Children',
      children: [
        {
          kind: 'list',
          path: 'family.children',
          countKey: 'family.children.count',
          countLabel: 'How many children do you have?',
          countOptions: COUNTS_0_TO_5,
          countFallback: 'current',
          itemTitle: 'Child ',
          item: [
            { kind: 'text', key: 'fullName', label: 'Full Name', placeholder: "Child's Full Name" },
            {
              kind: 'select',
              key: 'relationship',
              label: 'Relationship',
              prompt: 'Select relationship',
              options: [
                { value: 'son', label: 'Son' },
                { value: 'daughter', label: 'Daughter' },
                { value: 'step-son', label: 'Step-son' },
                { value: 'step-daughter', label: 'Step-daughter' },
                { value: 'adopted', label: 'Adopted' },
              ],
            },
            { kind: 'text', key: 'email', label: 'Email Address', placeholder: 'child@example.com' },
            { kind: 'text', key: 'address', label: 'Address', placeholder: '123 Main Street, Wellington' },
            { kind: 'date', key: 'dateOfBirth', label: 'Date of Birth' },
            {
              kind: 'select',
              key: 'livingSituation',
              label: 'Living Situation',
              prompt: 'Select living situation',
              options: [
                { value: 'at-home', label: 'At home' },
                { value: 'independent', label: 'Independent' },
                { value: 'university', label: 'University' },
                { value: 'other', label: 'Other' },
              ],
            },
            { kind: 'text', key: 'phone', label: 'Phone Number', placeholder: '027 123 4567' },
            { kind: 'textarea', key: 'notes', label: 'Notes', placeholder: 'Any additional information' },
          ],
        },
      ],
    },
  ],
};
