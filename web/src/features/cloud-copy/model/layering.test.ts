import { describe, expect, it } from 'vitest';
import type { Profile } from './cloudSections';
import { layerCloudSections, type CloudSectionValues } from './layering';

// "Cloud Version" lays the sections the cloud holds over the local profile.

const LOCAL: Profile = {
  'personal.fullName': 'Ana Local',
  'personal.placeOfBirth': 'Napier',
  // No field word names these: no section that any installation uploads is sure to carry them.
  'contact.mobile': '021 555 0101',
  'marriage-certificate': 'yes',
  __auto__41: 'Local partnership notes',
  'healthcare.allergies': 'penicillin',
  'assets.vehicles.count': '1',
  'assets.vehicles.0.makeModel': 'Toyota',
  _lastModified: 1_714_557_600_000,
};

const personal = (values: Profile): CloudSectionValues => ({ sectionName: 'personal_information', values });
const assets = (values: Profile): CloudSectionValues => ({ sectionName: 'assets', values });

describe('layerCloudSections', () => {
  it.each<[string, CloudSectionValues[], Profile]>([
    [
      'a held section replaces its values and removes a key it carries no more',
      [personal({ 'personal.fullName': 'Ana Cloud' })],
      { 'personal.fullName': 'Ana Cloud', 'personal.placeOfBirth': undefined },
    ],
    [
      'keys of a section the cloud does not hold stay',
      [personal({ 'personal.fullName': 'Ana Cloud', 'personal.placeOfBirth': 'Hastings' })],
      { 'healthcare.allergies': 'penicillin', 'assets.vehicles.0.makeModel': 'Toyota' },
    ],
    [
      'keys that no section carries by its field words stay, also when their section is held',
      [personal({ 'personal.fullName': 'Ana Cloud' })],
      { 'contact.mobile': '021 555 0101', 'marriage-certificate': 'yes', __auto__41: 'Local partnership notes' },
    ],
    [
      'a key the cloud section holds replaces the local value, also one no field word names',
      [personal({ 'personal.fullName': 'Ana Cloud', 'contact.mobile': '027 000 0000' })],
      { 'contact.mobile': '027 000 0000' },
    ],
    [
      'a key only the cloud has joins',
      [assets({ 'assets.vehicles.count': '2', 'assets.vehicles.0.makeModel': 'Toyota', 'assets.vehicles.1.makeModel': 'Mazda' })],
      { 'assets.vehicles.count': '2', 'assets.vehicles.1.makeModel': 'Mazda', 'personal.fullName': 'Ana Local' },
    ],
    [
      'the later of two sections holding a key wins',
      [personal({ 'assets.vehicles.0.makeModel': 'Old' }), assets({ 'assets.vehicles.0.makeModel': 'New' })],
      { 'assets.vehicles.0.makeModel': 'New' },
    ],
    [
      'a list item the held section no longer has goes',
      [assets({ 'assets.vehicles.count': '0' })],
      { 'assets.vehicles.count': '0', 'assets.vehicles.0.makeModel': undefined },
    ],
    ['the editor keys stay', [personal({}), assets({})], { _lastModified: 1_714_557_600_000 }],
  ])('%s', (_name, sections, expected) => {
    const layered = layerCloudSections(LOCAL, sections);
    for (const [key, value] of Object.entries(expected)) {
      if (value === undefined) expect(layered, key).not.toHaveProperty([key]);
      else expect(layered[key], key).toEqual(value);
    }
  });

  it('keeps a key that some section carrying it does not hold, and drops it once all of them are held without it', () => {
    // Personal information ("address"), assets ("asset") and estate planning ("estate") carry it.
    const local = { 'assets.realEstate.0.address': '1 Main St' };
    const held = [personal({ 'personal.fullName': 'Ana' }), assets({ 'assets.vehicles.count': '0' })];
    expect(layerCloudSections(local, held)).toHaveProperty(['assets.realEstate.0.address'], '1 Main St');
    const all = [...held, { sectionName: 'estate_planning', values: { 'estatePlanning.willLocation': 'Safe' } }];
    expect(layerCloudSections(local, all)).not.toHaveProperty(['assets.realEstate.0.address']);
  });

  it('gives the local profile back unchanged when the cloud holds nothing of it', () => {
    expect(layerCloudSections(LOCAL, [{ sectionName: 'checklist', values: {} }])).toEqual(LOCAL);
  });
});
