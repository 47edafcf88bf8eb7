export { NotificationCenter, NOTIFICATION_POLL_MS, type NotificationApi } from './model/notificationCenter';
export { NotificationsButton } from './components/NotificationsButton';
export { notificationsApi } from './api/notifications';
