export { SharedWithMePage } from './components/SharedWithMePage';
export { SharingView } from './components/SharingView';
