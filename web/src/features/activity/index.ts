export { ActivityHistoryView } from './components/ActivityHistoryView';
