export { AuthCallbackPage } from './components/AuthCallbackPage';
export { AuthProvider, useAuth, type AuthValue } from './components/AuthProvider';
export { DeepLinkHandler } from './components/DeepLinkHandler';
export { LoginPage } from './components/LoginPage';
export { OFFLINE_REFUSED_STATE } from './model/offlineRefusal';
export { RegisterPage } from './components/RegisterPage';
