export { ActivityHistoryView } from './ActivityHistoryView';
