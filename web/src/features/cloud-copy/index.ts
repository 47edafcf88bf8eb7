export {
  STORAGE_MODE_KEY,
  LAST_SYNC_KEY,
  getStorageMode,
  getStorageStatus,
  isCloudStorageMode,
  setStorageMode,
  type StorageMode,
  type StorageStatus,
} from './model/storageMode';
export {
  CLOUD_SECTIONS,
  cloudSectionLabel,
  isProfileSectionName,
  sliceProfileSection,
  type CloudSectionName,
} from './model/cloudSections';
export { sectionsApi, type SectionRecord } from './api/sections';
export { getSectionDek, getSectionDeks, type SectionDek, type SectionId } from './model/sectionKeys';
export { formatTimeDifference, type SyncConflict } from './model/conflict';
export {
  accountOf,
  detectSyncConflict,
  downloadProfileFromSections,
  restoreCloudVersion,
  syncEntireProfile,
  uploadEncryptedSection,
  uploadProfileEnvelope,
  uploadProfileSections,
  type AccountOption,
  type DownloadResult,
  type SyncResult,
} from './api/cloudCopy';
export { StorageModeDialog, type StorageModeDialogProps } from './components/StorageModeDialog';
export { SyncConflictDialog, type SyncConflictDialogProps } from './components/SyncConflictDialog';
