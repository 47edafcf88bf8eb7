import { describe, expect, it } from 'vitest';
import { CLOUD_SECTIONS, sliceProfileSection, type CloudSectionName } from './cloudSections';

/** The sections whose slice holds the key. */
function sectionsHolding(profile: Record<string, unknown>, key: string): CloudSectionName[] {
  return CLOUD_SECTIONS.filter((section) => key in sliceProfileSection(profile, section.sectionName)).map((section) => section.sectionName);
}

describe('the cloud sections', () => {
  // The service keeps the sections under these names, and the people a
  // section is shared with read the slices these words cut: they stay as
  // they are, in this upload order.
  it('keep their names, labels and field words, in upload order', () => {
    expect(CLOUD_SECTIONS.map(({ sectionName, label, fields }) => [sectionName, label, fields.join(', ')])).toEqual([
      ['personal_information', 'Personal Information', 'personal, intro, name, email, phone, address, birth, ssn'],
      ['family_members', 'Family Members', 'family, spouse, children, parent, sibling, relative'],
      ['insurance', 'Insurance', 'insurance, policy, coverage, premium'],
      ['business', 'Business', 'business, company, llc, corporation, partnership'],
      ['advisors', 'Advisors', 'advisor, attorney, accountant, financial, lawyer'],
      ['assets', 'Assets', 'asset, property, real estate, vehicle, investment, stock, bond, bank'],
      ['loans', 'Loans & Liabilities', 'loan, mortgage, debt, liability, credit'],
      ['estate_planning', 'Estate Planning', 'estate, will, trust, beneficiary, executor, power'],
      ['digital_accounts', 'Digital Accounts', 'digital, account, password, login, username, social, online'],
      ['healthcare', 'Healthcare', 'health, medical, doctor, medication, allergy, condition, hospital'],
      ['final_wishes', 'Final Wishes', 'final, funeral, burial, cremation, memorial, wish'],
    ]);
  });
});

describe('sliceProfileSection', () => {
  it.each([
    ['assets.realEstate.0.address', ['personal_information', 'assets', 'estate_planning']],
    ['personal.fullName', ['personal_information']],
    ['family.children.0.name', ['personal_information', 'family_members']],
    ['digital.accounts.0.url', ['digital_accounts']],
    ['healthcare.doctor.phone', ['personal_information', 'healthcare']],
    ['finalWishes.funeralType', ['final_wishes']],
    ['loans.creditCards.count', ['loans']],
    // Keys that no field word names reach their panel's section by the key scheme.
    ['will', ['personal_information', 'estate_planning']],
    ['power-attorney', ['personal_information', 'advisors', 'estate_planning']],
    ['owns-real-estate', ['assets', 'estate_planning']],
    ['contact.mobile', ['personal_information']],
    ['marriage-certificate', ['personal_information']],
    ['spouse-will', ['family_members', 'estate_planning']],
    ['__auto__12', ['business']],
    ['businessLiabilities.0.amount', ['business']],
    // A prefix is a whole first part: no new word comes with it.
    ['business.companies.0.contactInfo', ['business']],
    ['contactless', []],
    ['__auto__x', []],
  ])('puts %s into %j', (key, expected) => {
    expect(sectionsHolding({ [key]: 'value' }, key)).toEqual(expected);
  });

  it('keeps values unchanged, counts false and 0, and leaves out empty values and _lastModified', () => {
    const profile = {
      'personal.fullName': 'Ana',
      'personal.placeOfBirth': '',
      'personal.middleName': null,
      'personal.hasPets': false,
      'personal.emergency.count': 0,
      _lastModified: 1_700_000_000_000,
    };
    expect(sliceProfileSection(profile, 'personal_information')).toEqual({
      'personal.fullName': 'Ana',
      'personal.hasPets': false,
      'personal.emergency.count': 0,
    });
  });

  it('takes a key equal to a field word alone, and matches "real estate" only as an equal key', () => {
    const profile = { 'real estate': 'house', realEstate: 'flat', 'assets.property': 'yes' };
    expect(sliceProfileSection(profile, 'assets')).toEqual({ 'assets.property': 'yes', 'real estate': 'house' });
    // "estate" inside "realEstate" and "real estate" puts both into estate planning.
    expect(Object.keys(sliceProfileSection(profile, 'estate_planning')).sort()).toEqual(['real estate', 'realEstate']);
  });

  it('gives an empty slice for a profile with nothing of the section', () => {
    expect(sliceProfileSection({ 'personal.fullName': 'Ana' }, 'insurance')).toEqual({});
  });
});
