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
