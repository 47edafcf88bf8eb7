export { DocumentsView } from './DocumentsView';
