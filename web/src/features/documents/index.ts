export { DocumentsView } from './components/DocumentsView';
