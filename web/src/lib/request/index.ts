export { requestKeys, requests, Requests, type RequestKey } from './requests';
export { useRequest, type RequestState } from './useRequest';
