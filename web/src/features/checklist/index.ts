export { ChecklistView } from './components/ChecklistView';
