// The page's one notification store. It is created, and starts polling,
// when the home page's module loads, and lives until the page goes away.
import { api } from '@/lib/api/api';
import { NotificationCenter } from './notificationCenter';

export const notificationCenter = new NotificationCenter(api);
notificationCenter.startPolling();
