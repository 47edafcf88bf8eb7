import { act, cleanup, within } from '@testing-library/react';
import { toast } from 'sonner';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { pickBoxFile } from '@/features/documents';
import { ASSETS_PANEL } from './catalogue/assets';
import { afterCutting, afterRemoving, boxDocumentMoves, type BoxDocumentMove } from './boxDocuments';
import { ESTATE_PLANNING_PANEL } from './catalogue/estatePlanning';
import { CATALOGUE } from './catalogue/registry';
import { harness, installStoredProfile, restoreBridge } from './catalogue/testing/panelCases';
import { renderPanel } from './catalogue/testing/walkPanel';
import type { ElementSpec, ListSpec, UploadSpec } from './catalogue/types';

afterEach(() => {
  cleanup();
  restoreBridge();
  vi.restoreAllMocks();
});

function walk(elements: readonly ElementSpec[], visit: (element: ElementSpec) => void): void {
  for (const element of elements) {
    visit(element);
    if (element.kind === 'block' || element.kind === 'group') walk(element.children, visit);
    if (element.kind === 'list' || element.kind === 'collected') walk(element.item, visit);
  }
}

const panels = Object.values(CATALOGUE).filter((panel) => panel !== undefined);
const lists: ListSpec[] = [];
const uploads: UploadSpec[] = [];
for (const panel of panels) {
  walk(panel.elements, (element) => {
    if (element.kind === 'list' || element.kind === 'collected') lists.push(element);
    if (element.kind === 'upload') uploads.push(element);
  });
}
/** Every key an upload box of the catalogue can have, for items 1 to 10. */
const ALL_BOX_KEYS = uploads.flatMap((upload) =>
  typeof upload.documentKey === 'string' ? [upload.documentKey] : Array.from({ length: 10 }, (_, index) => (upload.documentKey as (i: number[]) => string)([index])),
);

const realEstate = lists.find((list) => list.path === 'assets.realEstate')!;

describe('the documents of a list item follow it', () => {
  it('moves the keys of the items behind a removed one and gives the removed one a name of its own', () => {
    expect(boxDocumentMoves(realEstate, [], 3, afterRemoving(0))).toEqual([
      { folder: 'Property', from: 'real-estate-0-documents', to: null, removedName: 'Property Documents (removed item 1)' },
      { folder: 'Property', from: 'real-estate-1-documents', to: 'real-estate-0-documents', removedName: 'Property Documents (removed item 2)' },
      { folder: 'Property', from: 'real-estate-2-documents', to: 'real-estate-1-documents', removedName: 'Property Documents (removed item 3)' },
    ]);
    expect(boxDocumentMoves(realEstate, [], 3, afterRemoving(2)).map((move) => [move.from, move.to])).toEqual([
      ['real-estate-2-documents', null],
    ]);
    expect(boxDocumentMoves(realEstate, [], 3, afterCutting(3))).toEqual([]);
  });

  it('gives a removed item of every list a name that no upload box of the catalogue finds', () => {
    const removedNames = lists.flatMap((list) =>
      Array.from({ length: 5 }, (_, index) => boxDocumentMoves(list, [], 5, afterCutting(index)).filter((move) => move.to === null)).flat(),
    );
    // The lists whose items hold upload boxes: properties, family trusts and companies.
    expect(new Set(removedNames.map((move) => move.from.replace(/-\d+-/, '-<i>-')))).toEqual(
      new Set([
        'real-estate-<i>-documents',
        'trust-<i>-documents',
        'company-<i>-certificate-of-incorporation',
        'company-<i>-company-constitution',
        'company-<i>-shareholder-agreement',
      ]),
    );
    for (const move of removedNames) {
      for (const extension of ['pdf', 'docx']) {
        const found = ALL_BOX_KEYS.filter((key) => pickBoxFile([{ id: 1, original_name: `${move.removedName}.${extension}` }], key));
        expect(found, move.removedName).toEqual([]);
      }
    }
  });
});

/** A documents feature whose renaming answers when the test says so. */
function heldMoves() {
  const calls: BoxDocumentMove[][] = [];
  let settle: { resolve(): void; reject(error: unknown): void } | null = null;
  const move = vi.fn(
    (moves: readonly BoxDocumentMove[]) =>
      new Promise<void>((resolve, reject) => {
        calls.push([...moves]);
        settle = { resolve, reject };
      }),
  );
  return { move, calls, answer: () => settle!.resolve(), fail: (error: unknown) => settle!.reject(error) };
}

const TWO_PROPERTIES = {
  'owns-real-estate': 'yes',
  'assets.realEstate.0.address': '1 First Street',
  'assets.realEstate.1.address': '2 Second Street',
};

describe('removing an item whose upload boxes hold documents', () => {
  it('removes it once its documents have followed, and saves only after that', async () => {
    installStoredProfile(TWO_PROPERTIES);
    const held = heldMoves();
    const markEdited = vi.fn();
    const panel = harness(renderPanel(ASSETS_PANEL, TWO_PROPERTIES, { markEdited }, held.move));
    await panel.settle();
    panel.click('Remove Real Estate Property 1');
    await panel.settle();
    expect(held.calls[0].map((move) => [move.from, move.to])).toEqual([
      ['real-estate-0-documents', null],
      ['real-estate-1-documents', 'real-estate-0-documents'],
    ]);
    // Until the documents have followed, the list stands as it was.
    expect(panel.items(/^Real Estate Property \d$/)).toHaveLength(2);
    expect(markEdited).not.toHaveBeenCalled();
    await act(async () => held.answer());
    await panel.settle();
    expect(panel.items(/^Real Estate Property \d$/)).toHaveLength(1);
    expect(panel.collected()).toMatchObject({ 'assets.realEstate.0.address': '2 Second Street' });
    expect(panel.collected()).not.toHaveProperty('assets.realEstate.1.address');
    expect(markEdited).toHaveBeenCalledTimes(1);
  });

  it('keeps the list as it was and says so when the documents cannot follow', async () => {
    installStoredProfile(TWO_PROPERTIES);
    const held = heldMoves();
    const failed = vi.spyOn(toast, 'error');
    const panel = harness(renderPanel(ASSETS_PANEL, TWO_PROPERTIES, {}, held.move));
    await panel.settle();
    panel.click('Remove Real Estate Property 1');
    await panel.settle();
    await act(async () => held.fail('database is locked'));
    await panel.settle();
    expect(panel.items(/^Real Estate Property \d$/)).toHaveLength(2);
    expect(panel.collected()).toMatchObject(TWO_PROPERTIES);
    expect(failed).toHaveBeenCalledWith('The item could not be removed', expect.objectContaining({ description: expect.stringContaining('database is locked') }));
  });

  it('takes a lower count only once the dropped items\' documents have followed, and keeps the count when they cannot', async () => {
    const stored = {
      'estatePlanning.hasFamilyTrusts': 'yes',
      'estatePlanning.trustsCount': '3',
      'estatePlanning.trusts.0.trustName': 'First Trust',
      'estatePlanning.trusts.2.trustName': 'Third Trust',
    };
    const held = heldMoves();
    const panel = harness(renderPanel(ESTATE_PLANNING_PANEL, stored, {}, held.move));
    await panel.settle();
    panel.choose('estatePlanning.trustsCount', '1');
    await panel.settle();
    expect(held.calls[0].map((move) => [move.from, move.to])).toEqual([
      ['trust-1-documents', null],
      ['trust-2-documents', null],
    ]);
    await act(async () => held.fail('disk full'));
    await panel.settle();
    expect((panel.field('estatePlanning.trustsCount') as HTMLSelectElement).value).toBe('3');
    expect(panel.items(/^Trust \d$/)).toHaveLength(3);
    expect(within(panel.items(/^Trust 3$/)[0]).getByDisplayValue('Third Trust')).toBeTruthy();

    panel.choose('estatePlanning.trustsCount', '1');
    await panel.settle();
    await act(async () => held.answer());
    await panel.settle();
    expect(panel.items(/^Trust \d$/)).toHaveLength(1);
    expect(panel.collected()).toMatchObject({ 'estatePlanning.trustsCount': '1' });
  });
});
