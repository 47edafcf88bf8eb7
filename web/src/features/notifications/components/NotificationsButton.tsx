import { Bell, BellRing, Check, Share2, Users, X } from 'lucide-react';
import { useEffect, useId, useState } from 'react';
import { Badge } from '@/components/ui/badge';
import { Button } from '@/components/ui/button';
import { Popover, PopoverContent, PopoverTrigger } from '@/components/ui/popover';
import { errorText } from '@/lib/errors';
import { cn } from '@/lib/utils';
import type { NotificationRecord } from '../api/notifications';
import { formatNotificationAge } from '../model/age';
import type { NotificationCenter } from '../model/notificationCenter';

function useNotifications(center: NotificationCenter): readonly NotificationRecord[] {
  const [list, setList] = useState<readonly NotificationRecord[]>([]);
  useEffect(() => center.subscribe(setList), [center]);
  return list;
}

function TypeIcon({ type }: { type: string }) {
  switch (type) {
    case 'family_invite':
      return <Users className="h-4 w-4 text-blue-600" />;
    case 'family_accepted':
      return <Users className="h-4 w-4 text-green-600" />;
    case 'family_removed':
      return <Users className="h-4 w-4 text-red-600" />;
    case 'section_shared':
      return <Share2 className="h-4 w-4 text-primary" />;
    default:
      return <Bell className="h-4 w-4 text-muted-foreground" />;
  }
}

export interface NotificationsButtonProps {
  center: NotificationCenter;
  expanded: boolean;
  /** Whether the list is open, when the caller keeps it (the sidebar holds its width meanwhile). */
  open?: boolean;
  onOpenChange?(open: boolean): void;
}

export function NotificationsButton({ center, expanded, open: shownOpen, onOpenChange }: NotificationsButtonProps) {
  const notifications = useNotifications(center);
  const [ownOpen, setOwnOpen] = useState(false);
  const open = shownOpen ?? ownOpen;
  const setOpen = (next: boolean) => {
    setOwnOpen(next);
    onOpenChange?.(next);
  };
  const titleId = useId();
  const unread = notifications.filter((n) => !n.read);
  const unreadCount = unread.length;

  const markRead = async (id: NotificationRecord['id']) => {
    await center.markAsRead(id);
    await center.fetchNotifications();
  };
  const answerInvite = async (n: NotificationRecord, accept: boolean) => {
    const token = n.data?.token;
    if (!token) return;
    try {
      if (accept) await center.acceptFamilyInvite(n.id, token);
      else await center.declineFamilyInvite(n.id, token);
    } catch (error) {
      console.error('Could not answer the family invitation:', errorText(error));
    }
  };

  return (
    <Popover open={open} onOpenChange={setOpen}>
      <PopoverTrigger asChild>
        <button
          type="button"
          aria-label="Notifications"
          className="relative flex h-9 w-full items-center gap-3 rounded-md px-2.5 text-sm hover:bg-accent"
        >
          <span className="relative shrink-0">
            {unreadCount > 0 ? <BellRing className="h-4 w-4" /> : <Bell className="h-4 w-4" />}
            {unreadCount > 0 && (
              <span data-testid="unread-dot" className="absolute -right-1 -top-1 h-2 w-2 rounded-full bg-red-500" />
            )}
          </span>
          {expanded && <span className="truncate">Notifications</span>}
        </button>
      </PopoverTrigger>
      <PopoverContent
        side="right"
        align="end"
        sideOffset={12}
        aria-labelledby={titleId}
        className="flex h-[500px] w-[500px] flex-col"
      >
        <div className="flex items-center gap-2 border-b px-4 py-3">
          <h2 id={titleId} className="font-semibold">
            Notifications
          </h2>
          {unreadCount > 0 && <Badge muted={false} className="bg-primary text-primary-foreground">{`${unreadCount} unread`}</Badge>}
          <Button variant="ghost" size="icon" className="ml-auto" aria-label="Close notifications" onClick={() => setOpen(false)}>
            <X className="h-4 w-4" />
          </Button>
        </div>
        <div className="flex-1 overflow-y-auto p-2">
          {notifications.length === 0 ? (
            <p className="py-10 text-center text-sm text-muted-foreground">No notifications yet</p>
          ) : (
            <ul className="flex flex-col gap-1">
              {unread.map((n) => (
                <li key={String(n.id)} className="rounded-lg p-3 hover:bg-muted" data-testid="notification">
                  <div className="flex items-start gap-3">
                    <TypeIcon type={n.type} />
                    <div className="min-w-0 flex-1">
                      <div className="flex items-center gap-2">
                        <p className={cn('flex-1 text-sm', !n.read && 'font-semibold')}>{n.title}</p>
                        <Button variant="ghost" size="icon" aria-label="Mark as read" onClick={() => void markRead(n.id)}>
                          <Check className="h-4 w-4" />
                        </Button>
                      </div>
                      <p className="text-sm text-muted-foreground">{n.message}</p>
                      <p className="mt-1 text-xs text-muted-foreground">{formatNotificationAge(n.createdAt)}</p>
                      {n.type === 'family_invite' && n.actionRequired && (
                        <div className="mt-2 flex gap-2">
                          <Button size="sm" onClick={() => void answerInvite(n, true)}>
                            Accept
                          </Button>
                          <Button size="sm" variant="outline" onClick={() => void answerInvite(n, false)}>
                            Decline
                          </Button>
                        </div>
                      )}
                    </div>
                  </div>
                </li>
              ))}
            </ul>
          )}
        </div>
      </PopoverContent>
    </Popover>
  );
}
