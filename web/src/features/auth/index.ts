export { AuthCallbackPage } from './AuthCallbackPage';
export { AuthProvider, useAuth, type AuthValue } from './AuthProvider';
export { DeepLinkHandler } from './DeepLinkHandler';
export { LoginPage } from './LoginPage';
export { RegisterPage } from './RegisterPage';
