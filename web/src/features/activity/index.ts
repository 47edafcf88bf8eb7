export { ActivityHistoryView } from './components/ActivityHistoryView';
export { loadActivities } from './api/activity';
export {
  ACTIVITY_LABELS,
  activityLabel,
  activityLink,
  formatTimeAgo,
  type Activity,
} from './model/activity';
