import { RESIDENCY } from './choices';
import { COUNTS_0_TO_5, YES_NO, type PanelSpec } from './types';

/** `PersonalInfoForm`, the panel of the view personal-info. */
export const PERSONAL_INFO_PANEL: PanelSpec = {
  view: 'personal-info',
  title: 'Personal Information',
  text: 'Store all important information that your family and advisors may need.',
  elements: [
    {
      kind: 'block',
      title: 'Basic Information',
      tour: 'basic-info',
      children: [
        { kind: 'text', key: 'personal.fullName', label: 'Full Legal Name *', placeholder: 'Jane Mary Smith' },
        { kind: 'date', key: 'personal.dateOfBirth', label: 'Date of Birth' },
        { kind: 'text', key: 'personal.placeOfBirth', label: 'Place of Birth', placeholder: 'Auckland, New Zealand' },
        { kind: 'text', key: 'personal.irdNumber', label: 'IRD Number', placeholder: '000-000-000' },
      ],
    },
    {
      kind: 'block',
      title: 'Contact Information',
      tour: 'contact-info',
      children: [
        { kind: 'text', key: 'contact.email', label: 'Email Address *', placeholder: 'jane.smith@example.com' },
        { kind: 'text', key: 'contact.mobile', label: 'Mobile Phone Number *', placeholder: '027 123 4567' },
        {
          kind: 'text',
          key: 'contact.residentialAddress',
          label: 'Residential Address',
          placeholder: '123 Main Street, Wellington',
        },
        {
          kind: 'text',
          key: 'contact.postalAddress',
          label: 'Postal Address (if different)',
          placeholder: 'PO Box 1234, Wellington',
        },
      ],
    },
    {
      kind: 'block',
      title: 'Legal Status',
      children: [
        {
          kind: 'select',
          key: 'personal.maritalStatus',
          label: 'Marital Status',
          prompt: 'Select status',
          answer: true,
          options: [
            { value: 'single', label: 'Single' },
            { value: 'married', label: 'Married' },
            { value: 'divorced', label: 'Divorced' },
            { value: 'widowed', label: 'Widowed' },
          ],
        },
        {
          kind: 'select',
          key: 'personal.citizenship',
          label: 'Citizenship/Residency Status',
          prompt: 'Select status',
          answer: true,
          options: RESIDENCY,
        },
      ],
    },
    {
      kind: 'block',
      title: 'Identification',
      tour: 'identity-docs',
      children: [
        { kind: 'text', key: 'personal.passportNumber', label: 'Passport Number', placeholder: 'LA1234567' },
        { kind: 'text', key: 'personal.driverLicenceNumber', label: 'Driver Licence Number', placeholder: 'AB123456' },
        { kind: 'text', key: 'personal.driverLicenceVersion', label: 'Driver Licence Version Number', placeholder: '123' },
      ],
    },
    {
      kind: 'block',
      title: 'Legal Documents',
      children: [
        { kind: 'radio', key: 'property-agreement', label: 'Do you have a Relationship Property Agreement?', options: YES_NO },
        {
          kind: 'upload',
          label: 'Property Agreement',
          folder: 'Property',
          documentKey: 'property-agreement',
          when: [{ key: 'property-agreement', is: ['yes'] }],
        },
        { kind: 'radio', key: 'will', label: 'Do you have a Will?', options: YES_NO },
        { kind: 'upload', label: 'Will', folder: 'Legal', documentKey: 'will', when: [{ key: 'will', is: ['yes'] }] },
        {
          kind: 'radio',
          key: 'power-attorney',
          label: 'Do you have a Power of Attorney (Ordinary or Enduring)?',
          options: YES_NO,
        },
        {
          kind: 'upload',
          label: 'Power of Attorney',
          folder: 'Legal',
          documentKey: 'power-of-attorney',
          when: [{ key: 'power-attorney', is: ['yes'] }],
        },
        { kind: 'radio', key: 'marriage-certificate', label: 'Do you have a Marriage Certificate?', options: YES_NO },
        {
          kind: 'upload',
          label: 'Marriage Certificate',
          folder: 'Personal',
          documentKey: 'marriage-certificate',
          when: [{ key: 'marriage-certificate', is: ['yes'] }],
        },
      ],
    },
    {
      kind: 'block',
      title: 'Emergency Contacts',
      children: [
        {
          kind: 'list',
          path: 'personal.emergency',
          countKey: 'personal.emergency.count',
          countLabel: 'How many emergency contacts would you like to add?',
          countOptions: COUNTS_0_TO_5,
          countFallback: 'current',
          itemTitle: 'Emergency Contact ',
          item: [
            { kind: 'text', key: 'fullName', label: 'Full Name', placeholder: "Contact's Full Name" },
            { kind: 'text', key: 'relationship', label: 'Relationship', placeholder: 'e.g., Friend, Sibling, Neighbour' },
            { kind: 'text', key: 'mobile', label: 'Mobile Phone Number', placeholder: '027 123 4567' },
            { kind: 'text', key: 'alternatePhone', label: 'Alternative Phone Number', placeholder: 'e.g., Home or Work' },
            { kind: 'text', key: 'email', label: 'Email Address', placeholder: 'contact@example.com' },
            { kind: 'text', key: 'address', label: 'Residential Address', placeholder: '123 Main Street, Wellington' },
            {
              kind: 'textarea',
              key: 'notes',
              label: 'Additional Notes',
              placeholder: 'Any specific instructions or information for this contact',
            },
          ],
        },
      ],
    },
  ],
};
