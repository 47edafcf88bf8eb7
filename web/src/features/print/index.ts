export { PrintPage } from './components/PrintPage';
export { PRINT_FAILED_MESSAGE, PRINT_READY_MESSAGE } from './model/readyMessage';
