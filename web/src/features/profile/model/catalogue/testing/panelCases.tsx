// For the catalogue's tests: one behaviour of a panel as a table row (a
// stored profile, what a person does, what the panel then holds), run on
// the rendered panel.
import { act, fireEvent, screen, within } from '@testing-library/react';
import { expect } from 'vitest';
import { CommandBridge, installBridge, nativeBridge } from '@/lib/native/bridge';
import type { InvokeFn } from '@/lib/native/commands';
import { collectProfile, type FormControl } from '../../formControls';
import type { PanelSpec } from '../types';
import { renderPanel, type RenderedPanel } from './walkPanel';

export interface PanelHarness extends RenderedPanel {
  /** The control named by the key. */
  field(key: string): FormControl;
  /** Types into a text field or text area. */
  type(key: string, text: string): void;
  /** Chooses a value of a drop-down or a radio group. */
  choose(key: string, value: string): void;
  /** Clicks the button with that name (the n-th of several, from 0). */
  click(name: string, index?: number): void;
  /** The list items whose heading matches. */
  items(heading: RegExp): HTMLElement[];
  collected(): Record<string, unknown>;
  /** Lets the panel's effects and timers run. */
  settle(): Promise<void>;
}

export interface PanelCase {
  name: string;
  stored: Record<string, unknown>;
  act?(panel: PanelHarness): void | Promise<void>;
  /** Keys and values that the collected profile holds afterwards. */
  collects?: Record<string, unknown>;
  /** Key prefixes of which the collected profile holds nothing. */
  absent?: readonly string[];
  check?(panel: PanelHarness): void;
  /** For a panel that reads the stored profile itself: that read fails. */
  readFails?: boolean;
}

const sleep = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

/** A shell whose stored profile is `stored`, for the panels that read it themselves. */
export function installStoredProfile(stored: Record<string, unknown> | null, fail = false): void {
  const invoke = async (command: string) => {
    if (command !== 'load_profile_data') return null;
    if (fail) throw 'file is not a database';
    return stored === null ? null : JSON.stringify(stored);
  };
  installBridge(new CommandBridge('fake', invoke as unknown as InvokeFn));
}

const pageBridge = nativeBridge();

/** Puts back the bridge the page started with. */
export function restoreBridge(): void {
  installBridge(pageBridge);
}

export function harness(rendered: RenderedPanel): PanelHarness {
  const { container } = rendered;
  const field = (key: string) => {
    const control = container.querySelector<FormControl>(`[name="${key}"]`);
    if (!control) throw new Error(`no control named ${key}`);
    return control;
  };
  return {
    ...rendered,
    field,
    type: (key, text) => fireEvent.input(field(key), { target: { value: text } }),
    choose: (key, value) => {
      // A radio group may also hold a hidden input of its name (an answer it carries).
      if (container.querySelector(`input[type="radio"][name="${key}"]`)) {
        const button = container.querySelector<HTMLInputElement>(`input[type="radio"][name="${key}"][value="${value}"]`);
        if (!button) throw new Error(`no choice ${value} for ${key}`);
        fireEvent.click(button);
      } else {
        fireEvent.change(field(key), { target: { value } });
      }
    },
    click: (name, index = 0) => fireEvent.click(within(container).getAllByRole('button', { name })[index]),
    items: (heading) => within(container).queryAllByRole('region', { name: heading }),
    collected: () => collectProfile(container),
    // Effects that start timers of their own (the statement entries) need a second round.
    settle: async () => {
      await act(() => sleep(10));
      await act(() => sleep(10));
    },
  };
}

function pick(profile: Record<string, unknown>, keys: readonly string[]): Record<string, unknown> {
  return Object.fromEntries(keys.map((key) => [key, profile[key]]));
}

/** Renders the panel on the row's stored profile, acts, and checks what it holds. */
export async function runCase(panel: PanelSpec, row: PanelCase): Promise<PanelHarness> {
  // The editor's snapshot holds the stored profile, as after its load; a
  // panel that reads the profile itself gets it from the shell.
  if (panel.source === 'mount-read') installStoredProfile(row.stored, row.readFails);
  const view = harness(renderPanel(panel, row.stored));
  await view.settle();
  await row.act?.(view);
  await view.settle();
  const profile = view.collected();
  if (row.collects) expect(pick(profile, Object.keys(row.collects))).toEqual(row.collects);
  for (const prefix of row.absent ?? []) {
    expect(
      Object.keys(profile).filter((key) => key.startsWith(prefix)),
      `keys beginning with ${prefix}`,
    ).toEqual([]);
  }
  row.check?.(view);
  return view;
}

export { screen };
