export { ProfileDataProvider, useProfileData, type ProfileDataValue } from './ProfileDataProvider';
export type { StatementItem, StatementSource } from './profileData';
