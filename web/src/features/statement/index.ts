export { StatementView } from './components/StatementView';
