export { PrintPage } from './PrintPage';
export { PRINT_READY_MESSAGE } from './readyMessage';
