import { useState } from 'react';
import { Badge } from '@/components/ui/badge';
import { Dialog, DialogContent, DialogDescription, DialogTitle } from '@/components/ui/dialog';
import { cn } from '@/lib/utils';
import type { CalendarEvent } from '../model/documents';
import { EventCalendar } from './EventCalendar';

export interface CalendarOverlayProps {
  open: boolean;
  onClose(): void;
  events: readonly CalendarEvent[];
}

/** The calendar over the whole window: choosing a day with events lists them beside it. */
export function CalendarOverlay({ open, onClose, events }: CalendarOverlayProps) {
  const [chosen, setChosen] = useState<string | null>(null);
  const close = () => {
    setChosen(null);
    onClose();
  };
  const dayEvents = chosen === null ? [] : events.filter((event) => event.date === chosen);

  return (
    <Dialog open={open} onOpenChange={(next) => !next && close()}>
      <DialogContent className="flex h-[90vh] w-[95vw] max-w-6xl flex-col overflow-hidden">
        <DialogTitle className="text-2xl">Calendar</DialogTitle>
        <DialogDescription>
          {chosen === null ? 'Click on a date with events to view details' : 'Click the selected date again to deselect'}
        </DialogDescription>
        <div className="flex min-h-0 flex-1 gap-6">
          <div className={cn('min-w-0 transition-[width] duration-[400ms] ease-in-out', chosen === null ? 'w-full' : 'w-[45%]')}>
            <EventCalendar
              events={events}
              size="large"
              selected={chosen}
              onDayChosen={(day) => setChosen((current) => (current === day ? null : day))}
            />
          </div>
          {chosen !== null && (
            <section
              aria-label="Events on Selected Date"
              className="ql-slide-in flex min-w-0 flex-1 flex-col gap-3 overflow-y-auto border-l pl-6"
            >
              <h3 className="text-lg font-semibold">Events on Selected Date</h3>
              <p className="text-sm text-muted-foreground">
                {dayEvents.length === 0 ? 'No events on this date' : `${dayEvents.length} event${dayEvents.length === 1 ? '' : 's'}`}
              </p>
              {dayEvents.length === 0 ? (
                <p className="text-sm text-muted-foreground">No events scheduled for this date</p>
              ) : (
                <ul className="flex flex-col gap-3">
                  {dayEvents.map((event, i) => (
                    <li key={i} className="rounded-lg border p-3">
                      <div className="flex items-start justify-between gap-2">
                        <span className="font-medium break-all">{event.name}</span>
                        {event.type === 'expiry' ? (
                          <Badge muted={false} className="border-red-200 bg-red-100 text-red-700">Expires</Badge>
                        ) : (
                          <Badge muted={false} className="border-blue-200 bg-blue-100 text-blue-700">Important Date</Badge>
                        )}
                      </div>
                      <div className="text-sm text-muted-foreground">{event.date}</div>
                      {event.description && <p className="mt-1 text-sm">{event.description}</p>}
                    </li>
                  ))}
                </ul>
              )}
            </section>
          )}
        </div>
      </DialogContent>
    </Dialog>
  );
}
