// Option lists that several panels share.
import type { ChoiceOption } from './types';

export const RESIDENCY: readonly ChoiceOption[] = [
  { value: 'citizen', label: 'Citizen' },
  { value: 'permanent-resident', label: 'Permanent Resident' },
  { value: 'work-visa', label: 'Work Visa' },
  { value: 'student-visa', label: 'Student Visa' },
];

export const OWNERSHIP_TYPES: readonly ChoiceOption[] = [
  { value: 'sole', label: 'Sole Ownership' },
  { value: 'joint', label: 'Joint Tenancy' },
  { value: 'tenancy-in-common', label: 'Tenancy in Common' },
  { value: 'trust', label: 'Trust' },
];

export const PAYMENT_FREQUENCIES: readonly ChoiceOption[] = [
  { value: 'monthly', label: 'Monthly' },
  { value: 'quarterly', label: 'Quarterly' },
  { value: 'annually', label: 'Annually' },
];

export const CARE_LEVELS: readonly ChoiceOption[] = [
  { value: 'primary', label: 'Primary' },
  { value: 'secondary', label: 'Secondary' },
  { value: 'backup', label: 'Backup' },
];
