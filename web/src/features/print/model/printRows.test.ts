import { describe, expect, it } from 'vitest';
import { fieldLabel, parseSections, sectionRows, sectionTitle, titleCase } from './printRows';

describe('fieldLabel', () => {
  it.each([
    ['personal.fullName', 'Full Name'],
    ['family.children.0.dateOfBirth', 'Date of Birth'],
    ['personal.irdNumber', 'IRD Number'],
    ['contact.emailAddress', 'Email'],
    ['contact.emailAddres', 'Email'],
    ['contact.email', 'Email'],
    ['contact.mobile', 'Phone'],
    ['personal.placeOfBirth', 'PlaceOfBirth'],
    ['personal.emergency.0.alternatePhone', 'AlternatePhone'],
    ['healthcare.primaryCare.0.phoneNumber', 'PhoneNumber'],
    ['personal.driverLicenceNumber', 'Driver LicenceNumber'],
    ['personal.driverLicenceVersion', 'Driver LicenceVersion'],
    ['family.spouse.driversLicense', 'DriversLicense'],
    ['trailing.', 'Trailing '],
    ['property-agreement', 'Property Agreement'],
  ])('labels %s as %s', (key, label) => {
    expect(fieldLabel(key)).toBe(label);
  });

  it('title-cases by words and leaves the rest of each word', () => {
    expect(titleCase('foo-bar_baz.qux placeOfBirth')).toBe('Foo Bar Baz Qux PlaceOfBirth');
  });
});

describe('print sections', () => {
  const profile = {
    'personal.fullName': 'Ana Tester',
    'personal.emergency.count': '1',
    'personal.emergency.0.fullName': 'Kim',
    'personal.placeOfBirth': '',
    'contact.mobile': '027 123 4567',
    will: 'yes',
    'property-agreement': 'no',
    'estatePlanning.trustsCount': '2',
    'estatePlanning.trusts.0.trustName': 'Family Trust',
    'advisors.10.name': 'Ten',
    'advisors.2.name': 'Two',
    'business.hasBusiness': 'yes',
    'businessAssets.0.assetType': 'Equipment & Machinery',
    __auto__12: 'automatic',
    'digital.flag': true,
    'digital.nothing': null,
    _lastModified: 1,
  };

  it('lists the stored fields of a section by key, without counts, empty values or unprefixed keys', () => {
    expect(sectionRows(profile, 'personal-info')).toEqual([
      { key: 'contact.mobile', label: 'Phone', value: '027 123 4567' },
      { key: 'personal.emergency.0.fullName', label: 'Full Name', value: 'Kim' },
      { key: 'personal.fullName', label: 'Full Name', value: 'Ana Tester' },
    ]);
    expect(sectionRows(profile, 'estate-planning').map((row) => row.key)).toEqual(['estatePlanning.trusts.0.trustName']);
    expect(sectionRows(profile, 'digital-accounts')).toEqual([{ key: 'digital.flag', label: 'Flag', value: 'true' }]);
  });

  it('sorts keys as text, not by number', () => {
    expect(sectionRows(profile, 'advisors').map((row) => row.key)).toEqual(['advisors.10.name', 'advisors.2.name']);
  });

  it('prints the named keys of the business views under Business', () => {
    expect(sectionTitle('business')).toBe('Business');
    expect(sectionRows(profile, 'business').map((row) => row.key)).toEqual(['business.hasBusiness', 'businessAssets.0.assetType']);
  });

  it.each([
    ['personal-info', 'Personal Information'],
    ['advisors', 'Professional Advisors'],
    ['healthcare', 'Healthcare Information'],
    ['foo-bar', 'Foo Bar'],
  ])('titles %s as %s', (id, title) => {
    expect(sectionTitle(id)).toBe(title);
  });

  it('prints nothing for an unknown section', () => {
    expect(sectionRows(profile, 'foo-bar')).toEqual([]);
  });

  it('reads the sections parameter in order', () => {
    expect(parseSections('assets,personal-info')).toEqual(['assets', 'personal-info']);
    expect(parseSections('')).toEqual([]);
    expect(parseSections(null)).toEqual([]);
  });
});
