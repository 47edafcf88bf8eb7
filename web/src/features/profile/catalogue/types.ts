// The field catalogue as data: a panel of the profile editor is a list of
// elements (blocks, fields, upload boxes, lists), rendered by the generic
// components of PanelView. Every field's key is its `InformationProfile` key.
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

interface ControlBase {
  /**
   * The profile key. Inside a list it is relative to the item ("fullName"
   * stands for "<list>.<i>.fullName"). Without a key the control is stored
   * under an automatic key.
   */
  key?: string;
  label?: string;
  placeholder?: string;
  /** A line of help under the control. */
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
}

export type ControlSpec =
  | (ControlBase & { kind: 'text'; inputType?: 'text' | 'number' | 'email' | 'tel'; min?: number; max?: number })
  | (ControlBase & { kind: 'textarea'; rows?: number })
  | (ControlBase & { kind: 'select'; prompt?: string; options: readonly ChoiceOption[] })
  | (ControlBase & { kind: 'radio'; options: readonly ChoiceOption[] })
  | (ControlBase & { kind: 'date' });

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

/** A paragraph of text. */
export interface NoteSpec {
  kind: 'note';
  text: string;
  when?: readonly ShowWhen[];
}

/**
 * A list whose length is a count chosen in a drop-down: item i stores its
 * fields under `<path>.<i>.<field>`, the count under `countKey`.
 */
export interface CountListSpec {
  kind: 'list';
  /** The list's path, relative to the enclosing item when inside one. */
  path: string;
  /** The count's key, relative like `path` ("personal.emergency.count", "trusteesCount"). */
  countKey: string;
  countLabel: string;
  countOptions: readonly string[];
  /** The count when the snapshot holds none: a number, or the panel's current count. */
  countFallback: number | 'current';
  /** The item heading: this text and the item's number from 1. */
  itemTitle: string;
  item: readonly ElementSpec[];
  /** A "Remove" button on each item, and an add button after the last one while the count is above 0. */
  removeLabel?: string;
  addLabel?: string;
  when?: readonly ShowWhen[];
}

export type ElementSpec = ControlSpec | UploadSpec | BlockSpec | NoteSpec | CountListSpec;

export interface PanelSpec {
  view: EditorView;
  title: string;
  text?: string;
  elements: readonly ElementSpec[];
}

export const YES_NO: readonly ChoiceOption[] = [
  { value: 'yes', label: 'Yes' },
  { value: 'no', label: 'No' },
];

export const COUNTS_0_TO_5: readonly string[] = ['0', '1', '2', '3', '4', '5'];
