// The print page as whoever prints it sees it: the stored profile on the
// page (ready), nothing stored ("No data", ready), or a read that failed
// (its error on the page and on the page's root, never ready).
import { cleanup, render, screen, waitFor } from '@testing-library/react';
import { MemoryRouter } from 'react-router';
import { afterAll, afterEach, describe, expect, it } from 'vitest';
import { CommandBridge, installBridge, nativeBridge } from '@/lib/native/bridge';
import type { InvokeFn } from '@/lib/native/commands';
import { PrintPage } from './PrintPage';

const page = nativeBridge();
afterAll(() => installBridge(page));
afterEach(cleanup);

/** A shell whose load_profile_data answers `reply`, or fails with `failure`. */
function storedProfile(reply: string | null, failure?: string) {
  const invoke = async (command: string) => {
    if (command !== 'load_profile_data') throw `unexpected command ${command}`;
    if (failure !== undefined) throw failure;
    return reply;
  };
  installBridge(new CommandBridge('fake', invoke as unknown as InvokeFn));
}

function renderPage(sections: string) {
  const view = render(
    <MemoryRouter initialEntries={[`/print?sections=${encodeURIComponent(sections)}`]}>
      <PrintPage />
    </MemoryRouter>,
  );
  return view.container.querySelector('.print-container') as HTMLElement;
}

const READS = [
  {
    name: 'a stored profile is printed, and the page is ready',
    reply: JSON.stringify({ 'personal.fullName': 'Ana Tester', 'assets.vehicles.0.makeModel': 'Toyota Corolla' }),
    ready: true,
    shows: ['Assets', 'Toyota Corolla', 'Personal Information', 'Ana Tester', 'Print'],
  },
  {
    name: 'nothing stored prints "No data" in every section, and the page is ready',
    reply: null,
    ready: true,
    shows: ['Assets', 'Personal Information', 'No data'],
  },
  {
    name: 'a read that fails shows its error in place of the sections, and the page is never ready',
    failure: 'file is not a database',
    ready: false,
    error: 'file is not a database',
    shows: ['The stored profile could not be read: file is not a database'],
    hides: ['Assets', 'No data', 'Print'],
  },
  {
    name: 'a stored text that is not a profile is a failed read',
    reply: 'not json {',
    ready: false,
    error: 'The stored profile is not valid JSON',
    shows: ['The stored profile could not be read: The stored profile is not valid JSON'],
    hides: ['Assets', 'No data'],
  },
];

describe('the print page', () => {
  for (const read of READS) {
    it(read.name, async () => {
      storedProfile(read.reply ?? null, read.failure);
      const container = renderPage('assets,personal-info');
      await waitFor(() => expect(container.hasAttribute('data-print-ready') || container.hasAttribute('data-print-error')).toBe(true));
      expect(container.hasAttribute('data-print-ready')).toBe(read.ready);
      expect(container.getAttribute('data-print-error')).toBe(read.error ?? null);
      const text = container.textContent ?? '';
      for (const shown of read.shows) expect(text).toContain(shown);
      for (const hidden of read.hides ?? []) expect(text).not.toContain(hidden);
      if (!read.ready) expect(screen.getByRole('alert').textContent).toBe(read.shows[0]);
    });
  }
});
