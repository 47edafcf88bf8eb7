export {
  loadProfileData,
  loadProfileResult,
  maybeSnapshotProfile,
  openProfileCsv,
  parseProfileReply,
  PROFILE_NOT_JSON,
  PROFILE_NOT_OBJECT,
  saveProfileData,
  type ProfileLoad,
} from './api/profileStore';
export {
  EDITOR_SECTIONS,
  PROFILE_SECTIONS,
  isKeyPrefix,
  profileSection,
  type CloudSectionName,
  type EditorSectionEntry,
  type EditorView,
  type ProfileSection,
  type SectionEntry,
} from './model/sections';
export { loadLocalRecord, saveLocalRecord, type LocalRecordName } from './api/localRecords';
export { KeptRecord, SET_ASIDE_RULES, joinSetAside, type KeptRecordRules } from './model/keptRecord';
