import { describe, expect, it } from 'vitest';
import { dayMark, eventsByDay } from './calendar';
import type { CalendarEvent } from './documents';

describe('the calendar events', () => {
  const event = (type: CalendarEvent['type'], date = '2026-04-01'): CalendarEvent => ({ date, name: 'a.pdf', type });

  it.each([
    [[event('important')], { dots: 1, color: 'blue', note: '1 event' }],
    [[event('important'), event('expiry')], { dots: 2, color: 'red', note: '2 events' }],
    [[event('important'), event('important'), event('important'), event('important')], { dots: 3, color: 'blue', note: '4 events' }],
  ])('mark a day with %j as %j', (events, mark) => {
    expect(dayMark(events)).toEqual(mark);
  });

  it('belong to the day their date text names', () => {
    const byDay = eventsByDay([event('expiry', '2026-04-01'), event('important', '2026-04-02'), event('important', '2026-04-01')]);
    expect([...byDay].map(([day, events]) => [day, events.map((e) => e.type)])).toEqual([
      ['2026-04-01', ['expiry', 'important']],
      ['2026-04-02', ['important']],
    ]);
  });
});
