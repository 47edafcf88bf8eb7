export { ProfileDataProvider, useProfileData, type ProfileDataValue } from './components/ProfileDataProvider';
export type { StatementItem, StatementSource } from './model/profileData';
export { readAssetLists } from './model/assetLists';
export {
  assetEntries,
  ASSETS_SOURCE,
  LIABILITIES_SOURCE,
  liabilityEntries,
  moneyValue,
  type StatementEntry,
} from './model/statementEntries';
