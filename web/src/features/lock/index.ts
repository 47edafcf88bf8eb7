export { HomeLock, type HomeLockProps } from './components/HomeLock';
export { LockScreen, type LockScreenProps } from './components/LockScreen';
export { PinSetupDialog, type PinSetupDialogProps } from './components/PinSetupDialog';
export { DEFAULT_IDLE_MINUTES, IDLE_TIMEOUT_CHOICES, idleTimeoutMinutes } from './model/idleTimeout';
export {
  checkOfflineAccess,
  markOnline,
  offlineDaysLeft,
  LAST_ONLINE_KEY,
  TRUSTED_DEVICE_KEY,
  type OfflineAccess,
} from './model/offlineAccess';
export { hasPin, PIN_STORAGE_KEY, removePin, verifyPin } from './model/pinRecord';
export { useIdleLock } from './model/useIdleLock';
export { useOfflineAccess } from './model/useOfflineAccess';
