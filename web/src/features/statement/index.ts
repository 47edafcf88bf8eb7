export { StatementView } from './StatementView';
