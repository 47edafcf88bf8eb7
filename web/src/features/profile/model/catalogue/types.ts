// The field catalogue as data: a panel of the profile editor is a list of
// elements (blocks, fields, upload boxes, lists), rendered by the generic
// components of PanelView. Every field's key is its `InformationProfile` key.
import type { StatementItem } from '@/features/profile-data';
import type { Profile } from '../formControls';
import type { EditorView } from '../sections';

export interface ChoiceOption {
  value: string;
  label: string;
}

/** Shown while the panel's answer for `key` is one of `is`. */
export interface ShowWhen {
  /** An absolute key, or with `local` a key relative to the list item it stands in. */
  key: string;
  is: readonly string[];
  local?: boolean;
}

/** A text that follows one of the panel's answers (an adviser's placeholders follow its type). */
export interface TextByAnswer {
  answer: string;
  local?: boolean;
  byValue: Readonly<Record<string, string>>;
  /** While the answer has no text of its own. */
  otherwise: string;
}

interface ControlBase {
  /**
   * The profile key. Inside a list it is relative to the item ("fullName"
   * stands for "<list>.<i>.fullName"). Without a key the control is stored
   * under an automatic key.
   */
  key?: string;
  /** The key is the panel's even inside a list item: one value that every item shows. */
  sharedKey?: boolean;
  label?: string;
  placeholder?: string | TextByAnswer;
  /** A line of help: under a radio group's question, else under the control. */
  help?: string;
  when?: readonly ShowWhen[];
  /**
   * Held in the panel's state and taken from `EditorSnapshot` whenever it
   * changes: the answers that show or hide groups. Radio groups are answers
   * unless this says false; other controls keep their value in the control.
   */
  answer?: boolean;
  /** Spans the whole row of the panel's grid. */
  wide?: boolean;
  /**
   * Earlier versions showed this control without a name and stored its
   * value under an automatic key, its position among the page's controls
   * (see legacyAutoKeys).
   */
  legacyAutoKey?: boolean;
}

export type ControlSpec =
  | (ControlBase & { kind: 'text'; inputType?: 'text' | 'number' | 'email' | 'tel'; min?: number; max?: number })
  | (ControlBase & { kind: 'textarea'; rows?: number })
  | (ControlBase & { kind: 'select'; prompt?: string; options: readonly ChoiceOption[] })
  | (ControlBase & {
      kind: 'radio';
      options: readonly ChoiceOption[];
      /**
       * Stored values that check one of the buttons although it has another
       * value ("Yes" checks "yes"): the stored value is kept as it is until
       * the person picks an answer.
       */
      accepts?: Readonly<Record<string, string>>;
    })
  /** `future`: the date of a coming event (an end or maturity date), whose years run 50 years ahead. */
  | (ControlBase & { kind: 'date'; future?: boolean });

/** A document upload box; it stores nothing in the profile. */
export interface UploadSpec {
  kind: 'upload';
  label: string;
  /** The sub-folder of "Information Profile Documents". */
  folder: string;
  /** The stored file's name without extension; a function gets the indices of the enclosing list items. */
  documentKey: string | ((indices: readonly number[]) => string);
  when?: readonly ShowWhen[];
}

/** A titled block of elements (a card on the panel). */
export interface BlockSpec {
  kind: 'block';
  title?: string;
  text?: string;
  /** The block's `data-tour` mark for the guided tour. */
  tour?: string;
  when?: readonly ShowWhen[];
  children: readonly ElementSpec[];
}

/** Elements shown together under one condition, without a card of their own. */
export interface GroupSpec {
  kind: 'group';
  when?: readonly ShowWhen[];
  children: readonly ElementSpec[];
}

/** A heading inside a block or a list item. */
export interface HeadingSpec {
  kind: 'heading';
  text: string;
  when?: readonly ShowWhen[];
}

/** A paragraph of text. */
export interface NoteSpec {
  kind: 'note';
  text: string;
  when?: readonly ShowWhen[];
}

interface ListBase {
  /** The list's path, relative to the enclosing item when inside one. Item i stores its fields under `<path>.<i>.<field>`. */
  path: string;
  /**
   * The item heading: this text followed by the item's number; a text that
   * follows an answer is followed by a blank and the number. Items without
   * one are plain rows. A label of the item's controls may hold "{n}", the
   * item's number.
   */
  itemTitle?: string | TextByAnswer;
  /** The number of the first item (1 unless the list continues a row above it). */
  numberFrom?: number;
  /**
   * How many items earlier versions showed, for reading their automatic
   * keys: a fixed number, or 'auto' when only the automatic keys of the
   * items' controls tell. Unset: as many as the stored profile holds now.
   */
  legacyLength?: number | 'auto';
  item: readonly ElementSpec[];
  /** A button on each item that takes it out. */
  removeLabel?: string;
  /** What an item without a title is, for its remove button's name ("Director": "Remove Director 2"). */
  itemName?: string;
  /** The button that appends an empty item. */
  addLabel?: string;
  /** At most this many items: the add button is then disabled and the note shown beside it. */
  max?: number;
  maxNote?: string;
  when?: readonly ShowWhen[];
}

/**
 * A list whose length is a count chosen in a drop-down: the count is stored
 * under `countKey`; the add button shows after the last item while the count
 * is above 0. "Remove" and the add button set the count to the new length.
 */
export interface CountListSpec extends ListBase {
  kind: 'list';
  /** The count's key, relative like `path` ("personal.emergency.count", "trusteesCount"). */
  countKey: string;
  countLabel: string;
  countOptions: readonly string[];
  /** The count when the snapshot holds none: a number, or the panel's current count. */
  countFallback: number | 'current';
}

/**
 * How a list without a count key takes its items from the snapshot: n is 1
 * plus the highest index below `limit` at which the snapshot holds a value
 * for one of `fields` (every field of the item when not given; with
 * `present`, a key counts even when its value is empty), and the list
 * becomes n items with the stored values. With no such index the list is
 * left as it is (`none: 'keep'`) or emptied (`none: 'clear'`).
 */
export interface CollectedRebuild {
  limit: number;
  fields?: readonly string[];
  present?: boolean;
  none: 'keep' | 'clear';
  /**
   * The list's controls take their values from the panel only: the editor's
   * loading writes pass them by, because the panel reads the stored items
   * under other indices (rows packed, gaps closed).
   */
  selfHydrated?: boolean;
}

/** A list without a count key, kept in the panel's memory and rebuilt from the snapshot. */
export interface CollectedListSpec extends ListBase {
  kind: 'collected';
  rebuild: CollectedRebuild;
  /** A heading above the items, with the add button beside it instead of after the last item. */
  heading?: string;
  /** The items before the snapshot says otherwise. */
  initial?: number;
  /** Emptied while hidden by `when`, and at least `minShown` items while shown. */
  clearWhenHidden?: boolean;
  minShown?: number;
  /** The first items that always stand: they offer no remove button, and the list never holds fewer. */
  fixed?: number;
}

export type ListSpec = CountListSpec | CollectedListSpec;

/** A text field of an item card. */
export interface CardTextSpec {
  kind: 'text';
  key: string;
  label: string;
  placeholder?: string;
  help?: string;
  inputType?: 'text' | 'number';
  min?: number;
  max?: number;
  /** A dollar sign inside the field, before the amount. */
  dollar?: boolean;
}

/**
 * A custom drop-down of an item card: a pick list, not a form control,
 * whose value travels in a hidden input bearing the key. Its options are
 * fixed, or drawn from the editor's snapshot; with none to offer, the note
 * `noOptions` stands in its place (a value the item already holds is kept).
 */
export interface PickSpec {
  kind: 'pick';
  key: string;
  label: string;
  prompt: string;
  options: readonly ChoiceOption[] | ((snapshot: Readonly<Profile>) => readonly ChoiceOption[]);
  noOptions?: string;
}

/** The user's share of an item, total × ownership / 100, shown with the figures it comes from. */
export interface ShareSpec {
  kind: 'share';
  label: string;
  total: string;
  ownership: string;
}

export type CardFieldSpec = CardTextSpec | PickSpec | ShareSpec;

/**
 * A list of item cards without a count key, grouped by one of their fields:
 * a group per value in the order of its first item, items without a value
 * under `ungrouped`. The items are read from the snapshot at every index
 * that holds any of their keys, with the gaps closed, so the list's
 * controls take their values from the panel alone.
 */
export interface CardListSpec {
  kind: 'cards';
  path: string;
  groupBy: string;
  ungrouped: string;
  /** The group's count is followed by this noun, singular or plural. */
  noun: readonly [one: string, many: string];
  /** A card is headed by this field's value, else by `untitled`. */
  titleField: string;
  untitled: string;
  addLabel: string;
  /** The accessible name of each card's delete button. */
  deleteLabel: string;
  /** The toast after a card was deleted. */
  removedToast: string;
  emptyTitle: string;
  emptyHint: string;
  /** The values a new item starts with, and an item read from the snapshot where its field is absent or empty. */
  defaults: Readonly<Record<string, string>>;
  item: readonly CardFieldSpec[];
  when?: readonly ShowWhen[];
}

/**
 * Hidden inputs that carry the snapshot's keys beginning with `prefix`
 * through every save unchanged: stored values that no control of the panel
 * bears any longer and that must not be lost.
 */
export interface CarrySpec {
  kind: 'carry';
  prefix: string;
  when?: readonly ShowWhen[];
}

export type ElementSpec =
  | ControlSpec
  | UploadSpec
  | BlockSpec
  | GroupSpec
  | HeadingSpec
  | NoteSpec
  | CountListSpec
  | CollectedListSpec
  | CardListSpec
  | CarrySpec;

/** The statement entries a panel hands to the statement of assets and liabilities. */
export interface StatementSpec {
  side: 'assets' | 'liabilities';
  source: string;
  /** The entries of the panel's values, as the flat profile holds them. */
  entries(profile: Profile): Omit<StatementItem, 'source'>[];
}

export interface PanelSpec {
  view: EditorView;
  title: string;
  text?: string;
  elements: readonly ElementSpec[];
  /**
   * Where the panel's values come from: `EditorSnapshot` (the default), or
   * one read of the stored profile when the panel mounts. A panel that reads
   * its own values takes none of the editor's loading writes.
   */
  source?: 'snapshot' | 'mount-read';
  /** The stored profile as the panel reads it (gaps closed, rows packed). */
  prepare?(profile: Profile): Profile;
  /** The statement entries the panel publishes, one list per source. */
  statement?: StatementSpec | readonly StatementSpec[];
  /**
   * A name prefix of radio buttons that are set again from the panel's
   * answers on the next turn after every change of the answers.
   */
  resyncRadios?: string;
}

export const YES_NO: readonly ChoiceOption[] = [
  { value: 'yes', label: 'Yes' },
  { value: 'no', label: 'No' },
];

export const COUNTS_0_TO_5: readonly string[] = ['0', '1', '2', '3', '4', '5'];
export const COUNTS_1_TO_5: readonly string[] = ['1', '2', '3', '4', '5'];

/** Options whose stored value and shown text are the same. */
export function plainOptions(...values: string[]): ChoiceOption[] {
  return values.map((value) => ({ value, label: value }));
}
