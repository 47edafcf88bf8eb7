import { api } from '@/lib/api/api';
import { errorText } from '@/lib/errors';
import type { Activity } from '../model/activity';

/**
 * The account's activity, newest first as the service answers it. A refused
 * or failed request is logged and gives none: the views show their empty
 * state.
 */
export async function loadActivities(): Promise<Activity[]> {
  try {
    const response = await api.request('/api/v1/activity');
    if (!response.ok) {
      console.error('The activity could not be read: status', response.status);
      return [];
    }
    const body = (await response.json()) as { activities?: unknown } | null;
    return Array.isArray(body?.activities) ? (body.activities as Activity[]).filter(isActivity) : [];
  } catch (error) {
    console.error('The activity could not be read:', errorText(error));
    return [];
  }
}

function isActivity(value: unknown): value is Activity {
  if (!value || typeof value !== 'object') return false;
  const { eventType, createdAt } = value as Record<string, unknown>;
  return typeof eventType === 'string' && typeof createdAt === 'string';
}
