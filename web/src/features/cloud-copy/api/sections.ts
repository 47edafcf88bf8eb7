// The section endpoints of the cloud service: this account's encrypted
// sections, listed, read one by one and uploaded. They fail with ApiError.
import { Endpoints, jsonBody, V1, type Identifier } from '@/lib/api/api';
import { readJsonOrThrow } from '@/lib/api/errors';
import { requestKeys } from '@/lib/request';

const SECTIONS = requestKeys.sections;

/** A section of this account as the service lists it. */
export interface SectionRecord {
  id: Identifier;
  sectionName: string;
  updatedAt: string;
  [field: string]: unknown;
}

export class SectionsApi extends Endpoints {
  getMySections(): Promise<{ sections: SectionRecord[] }> {
    return this.requests.fetch([...SECTIONS, 'mine'], async () => readJsonOrThrow(await this.request(`${V1}sections/mine`)));
  }

  async getSection(id: Identifier): Promise<{ encryptedData: string; nonce: string; [field: string]: unknown }> {
    return readJsonOrThrow(await this.request(`${V1}sections/${id}`));
  }

  /**
   * Uploads one encrypted section. With `announce` false the change is not
   * reported: a caller that uploads several sections in a row reports them
   * once, when it is done.
   */
  async uploadSection(
    section: { sectionName: string; encryptedData: string; nonce: string },
    { announce = true }: { announce?: boolean } = {},
  ): Promise<{ sectionId: Identifier }> {
    const upload = async () => readJsonOrThrow<{ sectionId: Identifier }>(await this.request(`${V1}sections/upload`, jsonBody(section)));
    return announce ? this.requests.mutate([SECTIONS], upload) : upload();
  }
}

export const sectionsApi = new SectionsApi();
