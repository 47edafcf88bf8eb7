export { PrintPage } from './components/PrintPage';
export { PRINT_READY_MESSAGE } from './model/readyMessage';
