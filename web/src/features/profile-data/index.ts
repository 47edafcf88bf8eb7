export { ProfileDataProvider, useProfileData, type ProfileDataValue } from './components/ProfileDataProvider';
export type { StatementItem, StatementSource } from './model/profileData';
export { readAssetLists } from './model/assetLists';
export {
  BUSINESS_ASSETS_SOURCE,
  BUSINESS_ITEM_ASSETS_SOURCE,
  BUSINESS_ITEM_LIABILITIES_SOURCE,
  BUSINESS_ITEM_LISTS,
  BUSINESS_LIABILITIES_SOURCE,
  businessItemAssetEntries,
  businessItemEntries,
  businessItemLiabilityEntries,
  businessShare,
  businessSummaryAssetEntries,
  businessSummaryEntries,
  businessSummaryLiabilityEntries,
  HAS_BUSINESS_ANSWERS,
  hasBusiness,
  NEW_BUSINESS_ITEM,
  ownershipText,
  readStoredItems,
  shareText,
  storedIndices,
  TRUST_SUMMARY_LISTS,
  type BusinessSide,
} from './model/businessEntries';
export {
  assetEntries,
  ASSETS_SOURCE,
  LIABILITIES_SOURCE,
  liabilityEntries,
  moneyValue,
  type StatementEntry,
} from './model/statementEntries';
export { STORED_SOURCES, storedSource, storedSourceLists, type StoredSource } from './model/storedSources';
