export { SyncStatusProvider, useSyncStatus, type SyncStatusValue } from './components/SyncStatusProvider';
