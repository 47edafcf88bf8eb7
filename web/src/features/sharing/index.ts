export { SharedWithMePage } from './SharedWithMePage';
export { SharingView } from './SharingView';
