export { SyncStatusProvider, useSyncStatus, type SyncStatusValue } from './SyncStatusProvider';
