import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { DateSelect } from './DateSelect';

afterEach(cleanup);

const shown = (label: string) => screen.getByRole('combobox', { name: label }).textContent;

function renderDate(props: Partial<Parameters<typeof DateSelect>[0]> = {}) {
  const edits: string[] = [];
  const onChange = vi.fn();
  const view = render(
    <div data-testid="form">
      <DateSelect name="personal.dateOfBirth" onChange={onChange} maxYear={2026} {...props} />
    </div>,
  );
  const form = view.getByTestId('form');
  form.addEventListener('input', (event) => edits.push(`input:${(event.target as HTMLInputElement).name}`));
  form.addEventListener('change', (event) => edits.push(`change:${(event.target as HTMLInputElement).name}`));
  const hidden = form.querySelector('input[name="personal.dateOfBirth"]') as HTMLInputElement;
  return { hidden, edits, onChange };
}

describe('DateSelect', () => {
  it('shows a stored 5/3/1980 as 5 March 1980 and keeps the text until a part changes', () => {
    const { hidden, edits, onChange } = renderDate({ defaultValue: '5/3/1980' });
    expect([shown('Select day'), shown('Select month'), shown('Select year')]).toEqual(['5', 'March', '1980']);
    expect(hidden.value).toBe('5/3/1980');
    expect(hidden.type).toBe('hidden');

    fireEvent.click(screen.getByRole('combobox', { name: 'Select day' }));
    fireEvent.click(screen.getByRole('option', { name: '7' }));
    expect(hidden.value).toBe('07/03/1980');
    expect(edits).toEqual(['input:personal.dateOfBirth', 'change:personal.dateOfBirth']);
    expect(onChange).toHaveBeenLastCalledWith('07/03/1980');
    expect(shown('Select day')).toBe('7');
  });

  it('shows the placeholders for the empty text and stores a lone month with its position', () => {
    const { hidden } = renderDate({ defaultValue: '' });
    expect([shown('Select day'), shown('Select month'), shown('Select year')]).toEqual(['Day', 'Month', 'Year']);
    fireEvent.click(screen.getByRole('combobox', { name: 'Select month' }));
    fireEvent.click(screen.getByRole('option', { name: 'March' }));
    expect(hidden.value).toBe('/03/');
  });

  it('adopts a value written into its input from outside', () => {
    const { hidden, edits, onChange } = renderDate({ defaultValue: '' });
    act(() => {
      hidden.value = '1981-12-24';
      hidden.dispatchEvent(new Event('input', { bubbles: true }));
      hidden.dispatchEvent(new Event('change', { bubbles: true }));
    });
    expect([shown('Select day'), shown('Select month'), shown('Select year')]).toEqual(['24', 'December', '1981']);
    expect(onChange).toHaveBeenCalledTimes(1);
    expect(onChange).toHaveBeenCalledWith('1981-12-24');
    expect(hidden.value).toBe('1981-12-24');
    expect(edits).toEqual(['input:personal.dateOfBirth', 'change:personal.dateOfBirth']);
  });

  it('keeps a year before the first offered one', () => {
    const { hidden } = renderDate({ defaultValue: '01/02/1850' });
    expect(shown('Select year')).toBe('1850');
    fireEvent.click(screen.getByRole('combobox', { name: 'Select day' }));
    fireEvent.click(screen.getByRole('option', { name: '3' }));
    expect(hidden.value).toBe('03/02/1850');
  });

  it('follows its value argument', () => {
    const view = render(<DateSelect name="d" value="01/01/2000" maxYear={2026} />);
    view.rerender(<DateSelect name="d" value="02/02/2001" maxYear={2026} />);
    expect([shown('Select day'), shown('Select month'), shown('Select year')]).toEqual(['2', 'February', '2001']);
    expect((view.container.querySelector('input') as HTMLInputElement).value).toBe('02/02/2001');
  });

  it('answers the keyboard like a native select, with list semantics', () => {
    const { hidden } = renderDate({ defaultValue: '05/03/1985' });
    const year = screen.getByRole('combobox', { name: 'Select year' });
    const key = (name: string, init: Partial<KeyboardEventInit> = {}) => fireEvent.keyDown(year, { key: name, ...init });
    expect(year.getAttribute('aria-haspopup')).toBe('listbox');

    // Closed: the keys choose at once.
    key('ArrowDown');
    expect(hidden.value).toBe('05/03/1984');
    key('ArrowUp');
    key('ArrowUp');
    expect(hidden.value).toBe('05/03/1986');
    for (const digit of '1950') key(digit);
    expect(hidden.value).toBe('05/03/1950');
    key('End');
    expect(hidden.value).toBe('05/03/1900');
    key('Home');
    expect(hidden.value).toBe('05/03/2026');

    // Open: the keys move the highlighted option; Enter chooses it, Escape leaves the value.
    key('Enter');
    expect(year.getAttribute('aria-expanded')).toBe('true');
    const listbox = screen.getByRole('listbox', { name: 'Select year' });
    expect(year.getAttribute('aria-controls')).toBe(listbox.id);
    const highlighted = () => document.getElementById(year.getAttribute('aria-activedescendant') ?? '')?.textContent;
    expect(highlighted()).toBe('2026');
    key('ArrowDown');
    key('PageDown');
    expect(highlighted()).toBe('2015');
    key('Escape');
    expect(year.getAttribute('aria-expanded')).toBe('false');
    expect(hidden.value).toBe('05/03/2026');
    key('ArrowDown', { altKey: true });
    key('ArrowDown');
    key('Enter');
    expect(hidden.value).toBe('05/03/2025');
    expect(screen.queryByRole('listbox')).toBeNull();
  });

  it('offers only the days of the chosen month and moves a day that no longer exists', () => {
    const { hidden } = renderDate({ defaultValue: '31/01/1985' });
    fireEvent.click(screen.getByRole('combobox', { name: 'Select month' }));
    fireEvent.click(screen.getByRole('option', { name: 'February' }));
    expect(hidden.value).toBe('28/02/1985');
    fireEvent.click(screen.getByRole('combobox', { name: 'Select day' }));
    expect(
      screen
        .getAllByRole('option')
        .map((option) => option.textContent)
        .at(-1),
    ).toBe('28');
  });

  it('offers the years up to its largest year and starts an empty year list at the current year', () => {
    renderDate({ defaultValue: '', maxYear: new Date().getFullYear() + 50 });
    const year = screen.getByRole('combobox', { name: 'Select year' });
    fireEvent.click(year);
    const options = screen.getAllByRole('option');
    expect(options[0].textContent).toBe(String(new Date().getFullYear() + 50));
    expect(document.getElementById(year.getAttribute('aria-activedescendant') ?? '')?.textContent).toBe(
      String(new Date().getFullYear()),
    );
  });
});
