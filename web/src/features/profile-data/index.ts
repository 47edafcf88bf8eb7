export { ProfileDataProvider, useProfileData, type ProfileDataValue } from './components/ProfileDataProvider';
export type { StatementItem, StatementSource } from './model/profileData';
