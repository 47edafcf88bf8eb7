import { act, cleanup, within } from '@testing-library/react';
import { toast } from 'sonner';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { pickBoxFile } from '@/features/documents';
import { ASSETS_PANEL } from './catalogue/assets';
import { afterCutting, afterRemoving } from './answers';
import { boxDocumentMoves, type BoxDocumentMove, type UndoBoxDocumentMoves } from './boxDocuments';
import { BUSINESS_PANEL } from './catalogue/business';
import { ESTATE_PLANNING_PANEL } from './catalogue/estatePlanning';
import { CATALOGUE } from './catalogue/registry';
import { harness, installStoredProfile, restoreBridge, type PanelHarness } from './catalogue/testing/panelCases';
import { renderPanel } from './catalogue/testing/walkPanel';
import type { ElementSpec, ListSpec, UploadSpec } from './catalogue/types';
import type { Profile } from './formControls';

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

/**
 * A documents feature whose renaming answers when the test says so; its
 * undo records the moves it puts back, or fails with `undoFailure`.
 */
function heldMoves() {
  const calls: BoxDocumentMove[][] = [];
  const undone: BoxDocumentMove[][] = [];
  const state = { undoFailure: null as string | null };
  let settle: { resolve(): void; reject(error: unknown): void } | null = null;
  const move = vi.fn(
    (moves: readonly BoxDocumentMove[]) =>
      new Promise<UndoBoxDocumentMoves>((resolve, reject) => {
        calls.push([...moves]);
        const undo = async () => {
          if (state.undoFailure !== null) throw state.undoFailure;
          undone.push([...moves]);
        };
        settle = { resolve: () => resolve(undo), reject };
      }),
  );
  return { move, calls, undone, state, answer: () => settle!.resolve(), fail: (error: unknown) => settle!.reject(error) };
}

/**
 * The editor's save ahead of a change, on the rendered panel: it stores
 * what the change makes of the form's profile, or fails with `failure`.
 */
function savesAhead() {
  const saved: Record<string, unknown>[] = [];
  const state = { failure: null as string | null, panel: null as PanelHarness | null };
  const saveAhead = vi.fn(async (change: (profile: Profile) => Profile) => {
    if (state.failure !== null) throw state.failure;
    saved.push(change(state.panel!.collected()));
  });
  return { saveAhead, saved, state };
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

describe('a removal whose save fails', () => {
  const REFUSALS = [
    {
      name: 'gives the documents their names back and keeps the item, saying so',
      undoFailure: null,
      says: 'The profile could not be saved (disk I/O error). Nothing was changed; please try again.',
    },
    {
      name: 'says the documents may need checking when their names cannot be given back either',
      undoFailure: 'database is locked',
      says: 'The profile could not be saved (disk I/O error), and the documents of this list could not take their names back (database is locked): they may need checking in Documents (Property).',
    },
  ];
  for (const refusal of REFUSALS) {
    it(refusal.name, async () => {
      installStoredProfile(TWO_PROPERTIES);
      const held = heldMoves();
      held.state.undoFailure = refusal.undoFailure;
      const ahead = savesAhead();
      ahead.state.failure = 'disk I/O error';
      const markEdited = vi.fn();
      const failed = vi.spyOn(toast, 'error');
      const panel = harness(renderPanel(ASSETS_PANEL, TWO_PROPERTIES, { markEdited, saveAhead: ahead.saveAhead }, held.move));
      ahead.state.panel = panel;
      await panel.settle();
      panel.click('Remove Real Estate Property 1');
      await panel.settle();
      await act(async () => held.answer());
      await panel.settle();
      expect(ahead.saveAhead).toHaveBeenCalledTimes(1);
      expect(held.undone).toEqual(refusal.undoFailure === null ? held.calls : []);
      expect(panel.items(/^Real Estate Property \d$/)).toHaveLength(2);
      expect(panel.collected()).toMatchObject(TWO_PROPERTIES);
      expect(markEdited).not.toHaveBeenCalled();
      expect(failed).toHaveBeenCalledWith('The item could not be removed', { description: refusal.says });
    });
  }

  it('saves the profile without the item at once, before the list changes on screen', async () => {
    installStoredProfile(TWO_PROPERTIES);
    const held = heldMoves();
    const ahead = savesAhead();
    const panel = harness(renderPanel(ASSETS_PANEL, TWO_PROPERTIES, { saveAhead: ahead.saveAhead }, held.move));
    ahead.state.panel = panel;
    await panel.settle();
    panel.click('Remove Real Estate Property 1');
    await panel.settle();
    expect(ahead.saveAhead).not.toHaveBeenCalled();
    await act(async () => held.answer());
    await panel.settle();
    expect(ahead.saved).toHaveLength(1);
    expect(ahead.saved[0]).toMatchObject({ 'owns-real-estate': 'yes', 'assets.realEstate.0.address': '2 Second Street' });
    expect(Object.keys(ahead.saved[0]).filter((key) => key.startsWith('assets.realEstate.1.'))).toEqual([]);
    // What was saved ahead is what the form now holds.
    expect(panel.collected()).toEqual(ahead.saved[0]);
  });
});

const TWO_TRUSTS = {
  'estatePlanning.hasFamilyTrusts': 'yes',
  'estatePlanning.trustsCount': '2',
  'estatePlanning.trusts.0.trustName': 'First Trust',
  'estatePlanning.trusts.1.trustName': 'Second Trust',
  'estatePlanning.trusts.1.trusteesCount': '2',
  'estatePlanning.trusts.1.trustees.1.trusteeName': 'Tia',
};
const COMPANIES = {
  'business.hasBusiness': 'yes',
  'business.isCompany': 'yes',
  'business.companiesCount': '2',
  'business.companies.0.companyName': 'Acme Ltd',
  'business.companies.1.companyName': 'Beta Ltd',
};
const COMPANY_BOXES = (company: number) =>
  ['certificate-of-incorporation', 'company-constitution', 'shareholder-agreement'].map((box) => [`company-${company}-${box}`, null]);

const oneEmptyCompany = (panel: PanelHarness) => {
  expect(panel.items(/^Company \d$/)).toHaveLength(1);
  expect((panel.field('business.companies.0.companyName') as HTMLInputElement).value).toBe('');
};

/** An answer that hides a list whose items hold documents. */
const HIDING_ANSWERS = [
  {
    name: 'No to owning real estate',
    panel: ASSETS_PANEL,
    stored: TWO_PROPERTIES,
    answer: ['owns-real-estate', 'no'],
    items: /^Real Estate Property \d$/,
    moves: [
      ['real-estate-0-documents', null],
      ['real-estate-1-documents', null],
    ],
    gone: ['assets.realEstate.'],
    again: ['owns-real-estate', 'yes'],
    // Shown again: one empty property.
    shownAgain: (panel: PanelHarness) => {
      expect(panel.items(/^Real Estate Property \d$/)).toHaveLength(1);
      expect((panel.field('assets.realEstate.0.address') as HTMLInputElement).value).toBe('');
    },
  },
  {
    name: 'No to having family trusts',
    panel: ESTATE_PLANNING_PANEL,
    stored: TWO_TRUSTS,
    answer: ['estatePlanning.hasFamilyTrusts', 'no'],
    items: /^Trust \d$/,
    moves: [
      ['trust-0-documents', null],
      ['trust-1-documents', null],
    ],
    gone: ['estatePlanning.trusts.', 'estatePlanning.trustsCount'],
    again: ['estatePlanning.hasFamilyTrusts', 'yes'],
    // Shown again the list starts at its first count; the trusts chosen then are empty, their trustees too.
    shownAgain: (panel: PanelHarness) => {
      expect(panel.items(/^Trust \d$/)).toHaveLength(0);
      expect((panel.field('estatePlanning.trustsCount') as HTMLSelectElement).value).toBe('0');
      panel.choose('estatePlanning.trustsCount', '2');
    },
    afterwards: (panel: PanelHarness) => {
      expect(panel.items(/^Trust \d$/)).toHaveLength(2);
      expect((panel.field('estatePlanning.trusts.0.trustName') as HTMLInputElement).value).toBe('');
      expect((panel.field('estatePlanning.trusts.1.trustName') as HTMLInputElement).value).toBe('');
      expect(panel.collected()).not.toHaveProperty('estatePlanning.trusts.1.trustees.1.trusteeName');
    },
  },
  {
    name: 'No to having a company',
    panel: BUSINESS_PANEL,
    stored: COMPANIES,
    answer: ['business.isCompany', 'no'],
    items: /^Company \d$/,
    moves: [...COMPANY_BOXES(0), ...COMPANY_BOXES(1)],
    gone: ['business.companies.', 'business.companiesCount'],
    again: ['business.isCompany', 'yes'],
    shownAgain: oneEmptyCompany,
  },
  {
    name: 'No to having any business (the companies stand inside its block)',
    panel: BUSINESS_PANEL,
    stored: COMPANIES,
    answer: ['business.hasBusiness', 'no'],
    items: /^Company \d$/,
    moves: [...COMPANY_BOXES(0), ...COMPANY_BOXES(1)],
    gone: ['business.companies.', 'business.companiesCount'],
    again: ['business.hasBusiness', 'yes'],
    shownAgain: oneEmptyCompany,
  },
];

describe('an answer that hides a list whose items hold documents', () => {
  for (const hiding of HIDING_ANSWERS) {
    it(`${hiding.name}: renames every item's documents, saves without the items, then empties the list; shown again it starts empty`, async () => {
      installStoredProfile(hiding.stored);
      const held = heldMoves();
      const ahead = savesAhead();
      const markEdited = vi.fn();
      const panel = harness(renderPanel(hiding.panel, hiding.stored, { markEdited, saveAhead: ahead.saveAhead }, held.move));
      ahead.state.panel = panel;
      await panel.settle();
      const shown = panel.items(hiding.items).length;
      expect(shown).toBeGreaterThan(0);

      const [key, value] = hiding.answer;
      panel.choose(key, value);
      await panel.settle();
      expect(held.calls).toHaveLength(1);
      expect(held.calls[0].map((move) => [move.from, move.to])).toEqual(hiding.moves);
      expect(held.calls[0].every((move) => /\(removed item \d\)$/.test(move.removedName))).toBe(true);
      // Until the documents have followed and the profile is saved, the list and the answer stand.
      expect(panel.items(hiding.items)).toHaveLength(shown);
      expect(ahead.saveAhead).not.toHaveBeenCalled();

      await act(async () => held.answer());
      await panel.settle();
      expect(ahead.saved).toHaveLength(1);
      expect(ahead.saved[0][key]).toBe(value);
      expect(Object.keys(ahead.saved[0]).filter((stored) => hiding.gone.some((prefix) => stored.startsWith(prefix)))).toEqual([]);
      expect(panel.items(hiding.items)).toHaveLength(0);
      expect(markEdited).toHaveBeenCalled();

      // The snapshot still holds the items (the save that followed has not landed): shown again, the list starts empty.
      const [againKey, againValue] = hiding.again;
      panel.choose(againKey, againValue);
      await panel.settle();
      hiding.shownAgain(panel);
      await panel.settle();
      hiding.afterwards?.(panel);
      expect(held.calls).toHaveLength(1);
    });
  }

  it('a load that writes the answer renames nothing', async () => {
    const held = heldMoves();
    const ahead = savesAhead();
    const panel = harness(renderPanel(ESTATE_PLANNING_PANEL, TWO_TRUSTS, { isHydrating: () => true, saveAhead: ahead.saveAhead }, held.move));
    ahead.state.panel = panel;
    await panel.settle();
    panel.choose('estatePlanning.hasFamilyTrusts', 'no');
    await panel.settle();
    expect(held.move).not.toHaveBeenCalled();
    expect(ahead.saveAhead).not.toHaveBeenCalled();
    expect(panel.items(/^Trust \d$/)).toHaveLength(0);
  });

  it('keeps the answer and the list when the save is refused, and gives the documents their names back', async () => {
    const held = heldMoves();
    const ahead = savesAhead();
    ahead.state.failure = 'disk I/O error';
    const failed = vi.spyOn(toast, 'error');
    const panel = harness(renderPanel(ESTATE_PLANNING_PANEL, TWO_TRUSTS, { saveAhead: ahead.saveAhead }, held.move));
    ahead.state.panel = panel;
    await panel.settle();
    panel.choose('estatePlanning.hasFamilyTrusts', 'no');
    await panel.settle();
    await act(async () => held.answer());
    await panel.settle();
    expect(held.undone).toEqual(held.calls);
    expect(panel.items(/^Trust \d$/)).toHaveLength(2);
    expect(panel.collected()).toMatchObject({ 'estatePlanning.hasFamilyTrusts': 'yes', 'estatePlanning.trusts.1.trustName': 'Second Trust' });
    expect(failed).toHaveBeenCalledWith('The item could not be removed', expect.objectContaining({ description: expect.stringContaining('disk I/O error') }));
  });
});

