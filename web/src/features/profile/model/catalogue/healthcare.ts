import { CARE_LEVELS } from './choices';
import { countList } from './listShapes';
import { YES_NO, type ElementSpec, type PanelSpec } from './types';

/** The fields of a doctor: a primary care provider or a specialist. */
function doctorFields(relationshipPlaceholder: string): ElementSpec[] {
  return [
    { kind: 'text', key: 'doctorName', label: 'Doctor Name', placeholder: 'Full name' },
    { kind: 'text', key: 'phoneNumber', label: 'Phone Number', placeholder: 'Phone number' },
    { kind: 'text', key: 'email', label: 'Email', placeholder: 'Email address' },
    { kind: 'text', key: 'address', label: 'Address', placeholder: 'Office address' },
    { kind: 'text', key: 'relationship', label: 'Relationship', placeholder: relationshipPlaceholder },
    { kind: 'select', key: 'level', label: 'Level', prompt: 'Select level', options: CARE_LEVELS },
  ];
}

/** `HealthcareForm`, the panel of the view healthcare. */
export const HEALTHCARE_PANEL: PanelSpec = {
  view: 'healthcare',
  title: 'Healthcare',
  text: 'This is important information that your family and medical professionals can use to communicate these wishes.',
  elements: [
    {
      kind: 'block',
      title: 'Advanced Healthcare Directives',
      text: 'Document your healthcare wishes to provide guidelines to your family and medical professionals.',
      children: [
        {
          kind: 'radio',
          key: 'healthcare.hasAdvanceCareDirective',
          label: 'Do you have an Advance Care Directive or Living Will?',
          options: YES_NO,
        },
        {
          kind: 'date',
          key: 'healthcare.advanceCareDirectiveDate',
          label: 'Date of Advanced Care Directive/Living Will',
          when: [{ key: 'healthcare.hasAdvanceCareDirective', is: ['yes'] }],
        },
        {
          kind: 'upload',
          label: 'Advanced Healthcare Directive/Living Will',
          folder: 'Healthcare',
          documentKey: 'advance-care-directive',
          when: [{ key: 'healthcare.hasAdvanceCareDirective', is: ['yes'] }],
        },
        {
          kind: 'radio',
          key: 'healthcare.hasMedicalPowerOfAttorney',
          label: 'Do you have a Medical Power of Attorney/Healthcare Proxy?',
          options: YES_NO,
        },
        {
          kind: 'text',
          key: 'healthcare.healthcareProxyName',
          label: 'Who has Power of Attorney/Healthcare Proxy?',
          placeholder: 'Full name of your healthcare agent',
          when: [{ key: 'healthcare.hasMedicalPowerOfAttorney', is: ['yes'] }],
        },
        {
          kind: 'text',
          key: 'healthcare.healthcareProxyPhone',
          label: 'Phone',
          placeholder: 'Phone number',
          when: [{ key: 'healthcare.hasMedicalPowerOfAttorney', is: ['yes'] }],
        },
        {
          kind: 'text',
          key: 'healthcare.healthcareProxyEmail',
          label: 'Email',
          placeholder: 'Email address',
          when: [{ key: 'healthcare.hasMedicalPowerOfAttorney', is: ['yes'] }],
        },
        {
          kind: 'text',
          key: 'healthcare.healthcareProxyAddress',
          label: 'Address',
          placeholder: 'Street address or P.O. Box',
          when: [{ key: 'healthcare.hasMedicalPowerOfAttorney', is: ['yes'] }],
        },
        {
          kind: 'upload',
          label: 'Medical Power of Attorney Document',
          folder: 'Healthcare',
          documentKey: 'medical-power-of-attorney',
          when: [{ key: 'healthcare.hasMedicalPowerOfAttorney', is: ['yes'] }],
        },
        {
          kind: 'radio',
          key: 'healthcare.isOrganDonor',
          label: 'Are you an organ donor?',
          options: [
            { value: 'yes', label: 'Yes' },
            { value: 'no', label: 'No' },
            { value: 'undecided', label: 'Undecided' },
          ],
        },
        {
          kind: 'textarea',
          key: 'healthcare.organDonorDetails',
          label: 'Organ Donor Details',
          placeholder: 'Your wishes/notes regarding the organs/tissues you wish to donate',
          when: [{ key: 'healthcare.isOrganDonor', is: ['yes'] }],
        },
      ],
    },
    {
      kind: 'block',
      title: 'Primary Care Providers',
      children: [
        countList(
          'healthcare.primaryCare',
          'How many primary care providers do you have?',
          'Primary Care Doctor ',
          'Add Another Primary Care Provider',
          doctorFields('e.g., Primary care physician'),
          0,
        ),
      ],
    },
    {
      kind: 'block',
      title: 'Medical Specialists',
      children: [
        countList(
          'healthcare.specialists',
          'How many medical specialists do you have?',
          'Medical Specialist ',
          'Add Another Medical Specialist',
          [
            {
              kind: 'select',
              key: 'specialty',
              label: 'Specialty',
              prompt: 'Select specialty',
              options: [
                { value: 'cardiology', label: 'Cardiology' },
                { value: 'dermatology', label: 'Dermatology' },
                { value: 'endocrinology', label: 'Endocrinology' },
                { value: 'gastroenterology', label: 'Gastroenterology' },
                { value: 'neurology', label: 'Neurology' },
                { value: 'oncology', label: 'Oncology' },
                { value: 'orthopedics', label: 'Orthopedics' },
                { value: 'psychiatry', label: 'Psychiatry' },
                { value: 'urology', label: 'Urology' },
                { value: 'other', label: 'Other' },
              ],
            },
            ...doctorFields('e.g., Cardiologist'),
          ],
          0,
        ),
      ],
    },
    {
      kind: 'block',
      title: 'Health Insurance Information',
      children: [
        { kind: 'text', key: 'healthcare.insurancePayer', label: 'Insurance Payer', placeholder: 'Insurance company name' },
        { kind: 'text', key: 'healthcare.policyNumber', label: 'Policy Number', placeholder: 'Policy number' },
        { kind: 'text', key: 'healthcare.memberId', label: 'Member ID', placeholder: 'Member ID' },
        { kind: 'text', key: 'healthcare.groupNumber', label: 'Group Number', placeholder: 'Group number' },
        {
          kind: 'text',
          key: 'healthcare.insurancePhoneNumber',
          label: 'Insurance Phone Number',
          placeholder: 'Customer service phone number',
        },
        { kind: 'upload', label: 'Insurance Card (Front)', folder: 'Insurance', documentKey: 'insurance-card-front' },
        { kind: 'upload', label: 'Insurance Card (Back)', folder: 'Insurance', documentKey: 'insurance-card-back' },
        {
          kind: 'textarea',
          key: 'healthcare.additionalInsuranceNotes',
          label: 'Additional Insurance Notes',
          placeholder: 'Any additional notes about your insurance coverage',
        },
      ],
    },
    {
      kind: 'block',
      title: 'Current Medications',
      children: [
        countList(
          'healthcare.medications',
          'How many medications do you take regularly?',
          'Medication ',
          'Add Another Medication',
          [
            { kind: 'text', key: 'medicationName', label: 'Medication Name', placeholder: 'Name of medication' },
            { kind: 'text', key: 'dosage', label: 'Dosage', placeholder: 'e.g., 10mg, 1 tablet' },
            {
              kind: 'select',
              key: 'frequency',
              label: 'Frequency',
              prompt: 'Select frequency',
              options: [
                { value: 'daily', label: 'Daily' },
                { value: 'twice-daily', label: 'Twice Daily' },
                { value: 'three-times-daily', label: 'Three Times Daily' },
                { value: 'weekly', label: 'Weekly' },
                { value: 'monthly', label: 'Monthly' },
                { value: 'as-needed', label: 'As Needed' },
              ],
            },
            { kind: 'date', key: 'startDate', label: 'Start Date' },
            { kind: 'date', key: 'endDate', label: 'End Date', future: true },
            { kind: 'radio', key: 'currentMedication', label: 'Current Medication', options: YES_NO },
            { kind: 'textarea', key: 'notes', label: 'Notes', placeholder: 'Additional notes about this medication' },
          ],
          0,
        ),
      ],
    },
    {
      kind: 'block',
      title: 'Allergies & Adverse Reactions',
      children: [
        countList(
          'healthcare.allergies',
          'How many allergies or adverse reactions should be documented?',
          'Allergy/Reaction ',
          'Add Another Allergy/Reaction',
          [
            {
              kind: 'text',
              key: 'allergyReaction',
              label: 'Allergy/Reaction',
              placeholder: 'e.g., Penicillin, Latex, Shellfish',
            },
            { kind: 'text', key: 'reaction', label: 'Reaction', placeholder: 'e.g., Rash, Difficulty breathing' },
            { kind: 'date', key: 'startDate', label: 'Start Date' },
            { kind: 'date', key: 'endDate', label: 'End Date' },
            {
              kind: 'select',
              key: 'severity',
              label: 'Severity',
              prompt: 'Select severity',
              options: [
                { value: 'mild', label: 'Mild' },
                { value: 'moderate', label: 'Moderate' },
                { value: 'severe', label: 'Severe' },
                { value: 'life-threatening', label: 'Life-threatening' },
              ],
            },
            { kind: 'radio', key: 'lifeThreatening', label: 'Life threatening?', options: YES_NO },
            { kind: 'textarea', key: 'notes', label: 'Notes', placeholder: 'Additional notes about this allergy or reaction' },
          ],
          0,
        ),
      ],
    },
    {
      kind: 'block',
      title: 'Medical Conditions',
      children: [
        countList(
          'healthcare.conditions',
          'How many chronic or significant medical conditions do you have?',
          'Medical Condition ',
          'Add Another Medical Condition',
          [
            { kind: 'text', key: 'conditionName', label: 'Condition Name', placeholder: 'e.g., Diabetes, Hypertension' },
            { kind: 'date', key: 'dateOfDiagnosis', label: 'Date of Diagnosis' },
            { kind: 'text', key: 'treatingPhysician', label: 'Treating Physician', placeholder: "Doctor's name" },
            { kind: 'date', key: 'dateResolved', label: 'Date Resolved' },
            { kind: 'textarea', key: 'notes', label: 'Notes', placeholder: 'Additional notes about this condition' },
          ],
          0,
        ),
      ],
    },
    {
      kind: 'block',
      title: 'Surgery History',
      children: [
        countList(
          'healthcare.surgeries',
          'How many significant surgeries have you had?',
          'Surgery ',
          'Add Another Surgery',
          [
            { kind: 'text', key: 'typeOfSurgery', label: 'Type of Surgery', placeholder: 'e.g., Appendectomy, Knee replacement' },
            { kind: 'date', key: 'dateOfSurgery', label: 'Date of Surgery' },
            { kind: 'text', key: 'surgeon', label: 'Surgeon', placeholder: "Surgeon's name" },
            {
              kind: 'select',
              key: 'outcome',
              label: 'Outcome of the surgery',
              prompt: 'Select outcome',
              options: [
                { value: 'successful', label: 'Successful' },
                { value: 'complications', label: 'Complications' },
                { value: 'ongoing-treatment', label: 'Ongoing Treatment' },
                { value: 'follow-up-needed', label: 'Follow-up Needed' },
              ],
            },
            { kind: 'textarea', key: 'notes', label: 'Notes', placeholder: 'Additional notes about this surgery' },
          ],
          0,
        ),
      ],
    },
    {
      kind: 'block',
      title: 'Preferred Hospitals',
      children: [
        countList(
          'healthcare.hospitals',
          'How many preferred hospitals do you have?',
          'Preferred Hospital ',
          'Add Another Preferred Hospital',
          [
            { kind: 'text', key: 'hospitalName', label: 'Hospital Name', placeholder: 'Hospital name' },
            { kind: 'text', key: 'phoneNumber', label: 'Phone Number', placeholder: 'Phone number' },
            { kind: 'text', key: 'email', label: 'Email', placeholder: 'Email address' },
            { kind: 'text', key: 'address', label: 'Address', placeholder: 'Address' },
            { kind: 'textarea', key: 'notes', label: 'Notes', placeholder: 'Additional notes about this hospital' },
          ],
          0,
        ),
      ],
    },
    {
      kind: 'block',
      title: 'Family Medical History',
      children: [
        {
          kind: 'textarea',
          key: 'healthcare.familyHistoryNotes',
          label: 'Family History Notes',
          placeholder: 'Document any significant family medical history',
        },
        {
          kind: 'textarea',
          key: 'healthcare.additionalFamilyHistoryNotes',
          label: 'Additional Notes related to Family History',
          placeholder: 'Any additional notes about family medical history',
        },
      ],
    },
    {
      kind: 'block',
      title: 'Vaccination History',
      children: [
        {
          kind: 'radio',
          key: 'healthcare.hasVaccinationRecords',
          label: 'Do you have vaccination records to upload?',
          options: [
            { value: 'yes', label: 'Yes' },
            { value: 'no', label: 'No' },
            { value: 'dont-know', label: "I don't know" },
          ],
        },
        {
          kind: 'textarea',
          key: 'healthcare.vaccinationHistoryNotes',
          label: 'Vaccination History Notes',
          placeholder: 'Document your vaccination history',
        },
        { kind: 'upload', label: 'Vaccination Records', folder: 'Healthcare', documentKey: 'vaccination-records' },
      ],
    },
  ],
};
