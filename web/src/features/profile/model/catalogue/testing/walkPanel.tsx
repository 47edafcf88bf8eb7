// For the catalogue's tests: a panel's data walked into the flat rows of a
// field table, and a small harness that renders a panel on a snapshot.
import { render } from '@testing-library/react';
import type { ReactElement } from 'react';
import { ProfileDataProvider, useProfileData, type ProfileDataValue } from '@/features/profile-data';
import { BoxDocumentsContext, type MoveBoxDocuments } from '../../boxDocuments';
import { EditorEventsProvider, NO_EDITOR_EVENTS, EditorSnapshotProvider, type EditorEvents } from '../../../components/EditorSnapshot';
import { PanelView } from '../../../components/panel/PanelView';
import { numberedLabel } from '../../answers';
import type { CardFieldSpec, ElementSpec, PanelSpec, ShowWhen, TextByAnswer } from '../types';

/** Any sample text (a name, address or company) stands in the table. */
export const SAMPLE = Symbol('sample text');
/** A placeholder that follows an answer. */
export const BY_ANSWER = Symbol('placeholder by answer');
/** Options drawn from the editor's snapshot (the business names). */
export const FROM_SNAPSHOT = Symbol('options from the snapshot');

/**
 * 'pick' is a custom drop-down (not a form control), 'share' a computed
 * display, 'carry' the hidden inputs that keep stored keys no control bears.
 * The texts of the panel stand among its controls: 'panel' its heading and
 * text, 'block' a card's title and text, 'heading' a heading inside a card
 * or an item, 'item' the heading of every item of a list ("{n}" the item's
 * number), 'note' a paragraph. A title is the row's label, a text its note.
 */
export type FieldKind =
  | 'text'
  | 'number'
  | 'textarea'
  | 'select'
  | 'radio'
  | 'date'
  | 'upload'
  | 'pick'
  | 'share'
  | 'carry'
  | 'panel'
  | 'block'
  | 'heading'
  | 'item'
  | 'note';

export interface FieldRow {
  key?: string;
  label: string;
  kind: FieldKind;
  prompt?: string;
  options?: readonly (readonly [string, string])[] | typeof FROM_SNAPSHOT;
  when?: readonly string[];
  placeholder?: string | typeof SAMPLE | typeof BY_ANSWER;
  help?: string;
  folder?: string;
  documentKey?: string;
  /** Earlier versions stored the control under an automatic key. */
  legacy?: true;
  /** A number field's range. */
  range?: readonly [number | undefined, number | undefined];
  /** A dollar sign inside the field. */
  dollar?: true;
  /**
   * What a pick list shows when it has nothing to offer; what a share is
   * computed from; the text of the panel or a block, or a paragraph; the
   * answer an item heading follows.
   */
  note?: string;
}

const INDEX_MARKERS = ['<i>', '<j>'];
const PROBE = 918273;

function conditionText(condition: ShowWhen, scope: string): string {
  const key = condition.local ? `${scope}.${condition.key}` : condition.key;
  return `${key}=${condition.is.join('|')}`;
}

function cardRow(field: CardFieldSpec, scope: string): FieldRow {
  if (field.kind === 'share') return { label: field.label, kind: 'share', note: `${field.total} × ${field.ownership} / 100` };
  const row: FieldRow = { key: `${scope}.${field.key}`, label: field.label, kind: field.kind };
  if (field.kind === 'pick') {
    row.prompt = field.prompt;
    row.options =
      typeof field.options === 'function' ? FROM_SNAPSHOT : field.options.map((option) => [option.value, option.label] as const);
    if (field.noOptions !== undefined) row.note = field.noOptions;
    return row;
  }
  if (field.inputType === 'number') row.kind = 'number';
  if (field.min !== undefined || field.max !== undefined) row.range = [field.min, field.max];
  if (field.placeholder !== undefined) row.placeholder = field.placeholder;
  if (field.help !== undefined) row.help = field.help;
  if (field.dollar) row.dollar = true;
  return row;
}

/** A row of a title and its text; either may be absent. */
function textRow(kind: 'panel' | 'block', title: string | undefined, text: string | undefined): FieldRow {
  const row: FieldRow = { kind, label: title ?? '' };
  if (text !== undefined) row.note = text;
  return row;
}

/** The heading of every item of a list: a fixed text, or one that follows an answer, then the item's number. */
function itemRow(title: string | TextByAnswer, scope: string): FieldRow {
  if (typeof title === 'string') return { kind: 'item', label: `${title}{n}` };
  const answer = title.local ? `${scope}.${title.answer}` : title.answer;
  return { kind: 'item', label: `${title.otherwise} {n}`, note: `by ${answer}` };
}

function walk(
  elements: readonly ElementSpec[],
  scope: string,
  depth: number,
  when: readonly string[],
  rows: FieldRow[],
  number = 1,
): void {
  const within = (key: string) => (scope ? `${scope}.${key}` : key);
  for (const element of elements) {
    const conditions = [...when, ...(element.when ?? []).map((condition) => conditionText(condition, scope))];
    const withWhen = <T extends FieldRow>(row: T): T => (conditions.length > 0 ? { ...row, when: conditions } : row);
    switch (element.kind) {
      case 'block':
        if (element.title !== undefined || element.text !== undefined) {
          rows.push(withWhen(textRow('block', element.title, element.text)));
        }
        walk(element.children, scope, depth, conditions, rows, number);
        break;
      case 'group':
        walk(element.children, scope, depth, conditions, rows, number);
        break;
      case 'heading':
        rows.push(withWhen({ kind: 'heading', label: element.text }));
        break;
      case 'note':
        rows.push(withWhen({ kind: 'note', label: '', note: element.text }));
        break;
      case 'carry':
        rows.push(withWhen({ key: `${element.prefix}<n>`, label: '', kind: 'carry' }));
        break;
      case 'cards':
        for (const field of element.item) rows.push(withWhen(cardRow(field, `${within(element.path)}.${INDEX_MARKERS[depth]}`)));
        break;
      case 'upload': {
        const documentKey =
          typeof element.documentKey === 'string'
            ? element.documentKey
            : element.documentKey([PROBE]).replace(String(PROBE), INDEX_MARKERS[depth - 1] ?? '?');
        rows.push(withWhen({ kind: 'upload', label: element.label, folder: element.folder, documentKey }));
        break;
      }
      case 'list':
      case 'collected': {
        if (element.kind === 'list') {
          rows.push(
            withWhen({
              key: within(element.countKey),
              label: element.countLabel,
              kind: 'select',
              options: element.countOptions.map((count) => [count, count] as const),
            }),
          );
        }
        if (element.kind === 'collected' && element.heading !== undefined) {
          rows.push(withWhen({ kind: 'heading', label: element.heading }));
        }
        const itemScope = `${within(element.path)}.${INDEX_MARKERS[depth]}`;
        if (element.itemTitle !== undefined) rows.push(withWhen(itemRow(element.itemTitle, itemScope)));
        walk(element.item, itemScope, depth + 1, conditions, rows, element.numberFrom ?? 1);
        break;
      }
      default: {
        const row: FieldRow = {
          key: element.key === undefined ? undefined : element.sharedKey ? element.key : within(element.key),
          label: numberedLabel(element.label ?? '', number),
          kind: element.kind === 'text' && element.inputType === 'number' ? 'number' : element.kind,
        };
        if (element.kind === 'select') {
          if (element.prompt !== undefined) row.prompt = element.prompt;
          row.options = element.options.map((option) => [option.value, option.label] as const);
        }
        if (element.kind === 'radio') row.options = element.options.map((option) => [option.value, option.label] as const);
        if (element.placeholder !== undefined) {
          row.placeholder = typeof element.placeholder === 'string' ? element.placeholder : BY_ANSWER;
        }
        if (element.help !== undefined) row.help = element.help;
        if (element.legacyAutoKey) row.legacy = true;
        rows.push(withWhen(row));
      }
    }
  }
}

/** The panel's heading, texts, controls and upload boxes as field-table rows, in display order. */
export function fieldRows(panel: PanelSpec): FieldRow[] {
  const rows: FieldRow[] = [textRow('panel', panel.title, panel.text)];
  walk(panel.elements, '', 0, [], rows);
  return rows;
}

/**
 * The panel's rows held against the table's: a SAMPLE placeholder in the
 * table takes any non-empty text; answers the rows to compare.
 */
export function againstTable(panel: PanelSpec, table: readonly FieldRow[]): { actual: FieldRow[]; expected: FieldRow[] } {
  const actual = fieldRows(panel);
  const expected = table.map((row, index) => {
    const shown = actual[index];
    if (row.placeholder === SAMPLE && shown && typeof shown.placeholder === 'string' && shown.placeholder !== '') {
      return { ...row, placeholder: shown.placeholder };
    }
    return row;
  });
  return { actual, expected };
}

/** The lists of a panel, for the list tables: path (with index markers), kind and buttons. */
export interface ListRow {
  path: string;
  kind: 'list' | 'collected';
  itemTitle?: string;
  removeLabel?: string;
  addLabel?: string;
  countKey?: string;
  countFallback?: number | 'current';
  max?: number;
  /** The first items that always stand, without a remove button. */
  fixed?: number;
  numberFrom?: number;
  /** How many items earlier versions showed ('auto': as many as their automatic keys tell). */
  legacyLength?: number | 'auto';
}

/** The rows of lists in the common shape: a count under "<list>.count", "Remove" and an add button. */
export function countListRows(
  lists: readonly (readonly [path: string, itemTitle: string, addLabel: string])[],
  countFallback: number | 'current',
): ListRow[] {
  return lists.map(([path, itemTitle, addLabel]) => ({
    path,
    kind: 'list',
    itemTitle,
    removeLabel: 'Remove',
    addLabel,
    countKey: `${path}.count`,
    countFallback,
  }));
}

export function listRows(panel: PanelSpec): ListRow[] {
  const rows: ListRow[] = [];
  const visit = (elements: readonly ElementSpec[], scope: string, depth: number) => {
    const within = (key: string) => (scope ? `${scope}.${key}` : key);
    for (const element of elements) {
      if (element.kind === 'block' || element.kind === 'group') visit(element.children, scope, depth);
      if (element.kind !== 'list' && element.kind !== 'collected') continue;
      const row: ListRow = { path: within(element.path), kind: element.kind };
      if (element.itemTitle !== undefined)
        row.itemTitle = typeof element.itemTitle === 'string' ? element.itemTitle : element.itemTitle.otherwise;
      if (element.removeLabel) row.removeLabel = element.removeLabel;
      if (element.addLabel) row.addLabel = element.addLabel;
      if (element.kind === 'list') {
        row.countKey = within(element.countKey);
        row.countFallback = element.countFallback;
      }
      if (element.max !== undefined) row.max = element.max;
      if (element.kind === 'collected' && element.fixed !== undefined) row.fixed = element.fixed;
      if (element.numberFrom !== undefined) row.numberFrom = element.numberFrom;
      if (element.legacyLength !== undefined) row.legacyLength = element.legacyLength;
      rows.push(row);
      visit(element.item, `${within(element.path)}.${INDEX_MARKERS[depth]}`, depth + 1);
    }
  };
  visit(panel.elements, '', 0);
  return rows;
}

let published: ProfileDataValue | null = null;

function PublishedProbe() {
  // eslint-disable-next-line react-hooks/globals -- the probe hands the published statement entries to the test
  published = useProfileData();
  return null;
}

/** The statement context as the panel last left it. */
export function publishedEntries(): ProfileDataValue {
  if (!published) throw new Error('no panel was rendered');
  return published;
}

export interface RenderedPanel {
  container: HTMLElement;
  rerenderWith(snapshot: Record<string, unknown>): void;
}

/** Renders a panel on a snapshot, inside the statement context, as the editor holds it. */
export function renderPanel(
  panel: PanelSpec,
  snapshot: Record<string, unknown>,
  events?: Partial<EditorEvents>,
  moveDocuments: MoveBoxDocuments | null = null,
): RenderedPanel {
  const editorEvents: EditorEvents = { ...NO_EDITOR_EVENTS, ...events };
  const tree = (value: Record<string, unknown>): ReactElement => (
    <ProfileDataProvider>
      <EditorSnapshotProvider value={value}>
        <EditorEventsProvider value={editorEvents}>
          <BoxDocumentsContext.Provider value={moveDocuments}>
            <PanelView spec={panel} />
          </BoxDocumentsContext.Provider>
        </EditorEventsProvider>
      </EditorSnapshotProvider>
      <PublishedProbe />
    </ProfileDataProvider>
  );
  const view = render(tree(snapshot));
  return { container: view.container, rerenderWith: (next) => view.rerender(tree(next)) };
}
