export { NotificationCenter, NOTIFICATION_POLL_MS, type NotificationApi } from './notificationCenter';
export { NotificationsButton } from './NotificationsButton';
