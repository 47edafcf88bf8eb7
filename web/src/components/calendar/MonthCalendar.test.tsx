import { cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { MonthCalendar, type DayMark } from './MonthCalendar';

afterEach(cleanup);

const APRIL_17 = new Date(2026, 3, 17);

describe('the month calendar', () => {
  it('of the dashboard: only the marked days can be chosen, each named with its note, and the days around the month stay blank', () => {
    const onChoose = vi.fn();
    const marks = new Map<string, DayMark>([['2026-04-20', { dots: 2, color: 'red', note: '2 events' }]]);
    render(<MonthCalendar initialDay={APRIL_17} marks={marks} choosable="marked" onChoose={onChoose} />);
    const grid = within(screen.getByRole('table', { name: 'April 2026' }));
    expect(grid.getAllByRole('button').map((button) => button.getAttribute('aria-label'))).toEqual(['Monday, April 20, 2026, 2 events']);
    expect(grid.getByText('Friday, April 17, 2026')).toBeTruthy();
    expect(document.querySelector('[data-day="2026-03-31"]')).toBeNull();
    fireEvent.click(grid.getByRole('button'));
    expect(onChoose).toHaveBeenCalledWith('2026-04-20');
  });

  it('of the date picker: any day can be chosen, the days around the month too, and the keys move the one day in the tab order', () => {
    const onChoose = vi.fn();
    render(<MonthCalendar initialDay={APRIL_17} selected="2026-04-17" onChoose={onChoose} outsideDays keyboard />);
    const grid = screen.getByRole('grid', { name: 'April 2026' });
    const day = (key: string) => grid.querySelector<HTMLButtonElement>(`[data-day="${key}"] button`)!;
    expect(within(grid).getAllByRole('button')).toHaveLength(35);
    expect(day('2026-03-29').getAttribute('aria-label')).toBe('Sunday, March 29, 2026');
    expect(day('2026-04-17').getAttribute('aria-pressed')).toBe('true');
    expect(grid.querySelectorAll('button[tabindex="0"]')).toHaveLength(1);
    expect(day('2026-04-17').tabIndex).toBe(0);

    fireEvent.keyDown(grid, { key: 'ArrowRight' });
    expect(document.activeElement).toBe(day('2026-04-18'));
    fireEvent.keyDown(grid, { key: 'PageDown' });
    const may = screen.getByRole('grid', { name: 'May 2026' });
    expect(document.activeElement).toBe(may.querySelector('[data-day="2026-05-18"] button'));
    fireEvent.click(screen.getByRole('button', { name: 'Previous month' }));
    expect(screen.getByRole('grid', { name: 'April 2026' })).toBeTruthy();
    fireEvent.click(day('2026-04-30'));
    expect(onChoose).toHaveBeenCalledWith('2026-04-30');
  });
});
