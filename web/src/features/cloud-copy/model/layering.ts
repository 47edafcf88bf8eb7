// "Cloud Version" of the conflict dialog: the cloud's sections laid over the
// profile on this computer. The cloud holds only slices of a profile, so
// taking their merge alone would drop every local key that no slice carries
// (and every key of a section the cloud does not hold). Instead:
// - every key of a held section takes the section's value (a later section
//   wins, as in the download);
// - a local key goes only when each section that would carry it by the
//   field words (what every installation slices by) is held and lacks it:
//   then the cloud copy was made without it;
// - keys of sections the cloud does not hold, keys that no section carries
//   and the editor's own keys ("_lastModified") stay as they are.
import { CLOUD_SECTIONS, isProfileSectionName, sliceByFieldWords, type CloudSectionName, type Profile } from './cloudSections';

/** One section read from the cloud: its name and the values it holds. */
export interface CloudSectionValues {
  sectionName: string;
  values: Profile;
}

export function layerCloudSections(local: Profile, sections: readonly CloudSectionValues[]): Profile {
  const fromCloud: Profile = {};
  const held = new Set<CloudSectionName>();
  for (const section of sections) {
    Object.assign(fromCloud, section.values);
    if (isProfileSectionName(section.sectionName)) held.add(section.sectionName);
  }

  // The sections that carry each local key by their field words.
  const carriers = new Map<string, CloudSectionName[]>();
  for (const { sectionName } of CLOUD_SECTIONS) {
    for (const key of Object.keys(sliceByFieldWords(local, sectionName))) {
      const list = carriers.get(key);
      if (list) list.push(sectionName);
      else carriers.set(key, [sectionName]);
    }
  }

  const layered: Profile = {};
  for (const [key, value] of Object.entries(local)) {
    const carriedBy = carriers.get(key);
    const goneFromCloud = !(key in fromCloud) && carriedBy !== undefined && carriedBy.every((name) => held.has(name));
    if (!goneFromCloud) layered[key] = value;
  }
  return Object.assign(layered, fromCloud);
}
