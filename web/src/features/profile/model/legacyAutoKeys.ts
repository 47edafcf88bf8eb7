// Earlier versions showed some controls of the business panel without a
// name and stored their values under automatic keys: "__auto__" followed by
// the control's position among all the controls of the page (every panel,
// in page order). Those controls now bear names of their own (marked
// `legacyAutoKey` in the catalogue). A stored profile's automatic keys are
// read into those names only when the page that gave them can be laid out
// again from the profile, exactly and in one way only: every automatic key
// falls on such a control, every such control has its key, a drop-down's
// value is one of its options, and every other control of that page has its
// key in the profile too (a save stores exactly the controls on the page;
// radio buttons only when one is checked). Otherwise the profile is left as
// it is, and the panel carries the automatic keys through every save
// unchanged.
//
// What the profile does not tell is worked out from the keys themselves:
// how many beneficiaries and summary rows each trust had (their controls
// had no name), and which upload boxes showed their file input (a box that
// shows a stored file has none).
import { AUTO_KEY_PREFIX, type Profile } from './formControls';
import { parseCount } from './parseCount';
import { countFromSnapshot, isShown, itemFieldKeys, rebuiltLength, scopedKey, type Answers } from './answers';
import type { ControlSpec, ElementSpec, PanelSpec } from './catalogue/types';

interface AutoField {
  key: string;
  /** The values a drop-down offers; none for a text field. */
  options?: readonly string[];
}

/** One control (or a run of them) of the page as earlier versions laid it out. */
type Slot =
  /** A named control; `key` when a save always stores it (every control but a radio button). */
  | { kind: 'named'; key?: string }
  /** An upload box: its file input, or nothing while it shows a stored file. */
  | { kind: 'upload' }
  | ({ kind: 'auto' } & AutoField)
  /** Rows of automatic-key controls whose number only the automatic keys tell. */
  | { kind: 'rows'; path: string; fields: readonly AutoField[] };

/** A layout this module cannot recompute (a kind of element earlier versions did not have). */
class NotRecomputable extends Error {}

function optionValues(spec: ControlSpec): readonly string[] | undefined {
  if (spec.kind !== 'select') return undefined;
  const values = spec.options.map((option) => option.value);
  return spec.prompt === undefined ? values : ['', ...values];
}

function autoField(spec: ElementSpec, scope: string): AutoField {
  if (!('legacyAutoKey' in spec) || !spec.legacyAutoKey || spec.key === undefined || spec.kind === 'radio') {
    throw new NotRecomputable('a row of automatic keys holds another kind of control');
  }
  return { key: scopedKey(scope, spec.key), options: optionValues(spec) };
}

function layout(elements: readonly ElementSpec[], scope: string, profile: Readonly<Profile>, answers: Answers, out: Slot[]): void {
  for (const element of elements) {
    if (!isShown(element.when, answers, scope)) continue;
    switch (element.kind) {
      case 'block':
      case 'group':
        layout(element.children, scope, profile, answers, out);
        break;
      case 'heading':
      case 'note':
      case 'carry':
        break;
      case 'upload':
        out.push({ kind: 'upload' });
        break;
      case 'cards':
        throw new NotRecomputable('item cards');
      case 'list': {
        const countKey = scopedKey(scope, element.countKey);
        out.push({ kind: 'named', key: countKey });
        const path = scopedKey(scope, element.path);
        const count = parseCount(countFromSnapshot(profile[countKey], element.countFallback, undefined), 0);
        for (let index = 0; index < count; index += 1) layout(element.item, `${path}.${index}`, profile, answers, out);
        break;
      }
      case 'collected': {
        const path = scopedKey(scope, element.path);
        if (element.legacyLength === 'auto') {
          out.push({ kind: 'rows', path, fields: element.item.map((field) => autoField(field, '')) });
          break;
        }
        const stored = rebuiltLength(profile, path, element.rebuild, itemFieldKeys(element.item));
        const length = element.legacyLength ?? Math.max(stored ?? element.initial ?? 0, element.fixed ?? 0);
        for (let index = 0; index < length; index += 1) layout(element.item, `${path}.${index}`, profile, answers, out);
        break;
      }
      default:
        if (element.legacyAutoKey) {
          out.push({ kind: 'auto', ...autoField(element, element.sharedKey ? '' : scope) });
        } else if (element.kind === 'radio') {
          out.push(...element.options.map((): Slot => ({ kind: 'named' })));
        } else if (element.key !== undefined) {
          out.push({ kind: 'named', key: element.sharedKey ? element.key : scopedKey(scope, element.key) });
        } else {
          throw new NotRecomputable('a control without a key');
        }
    }
  }
}

type Mapping = readonly (readonly [position: number, key: string])[];

/** Two different readings are enough to know that there is not exactly one. */
const ENOUGH = 2;

function merge(into: Mapping[], more: readonly Mapping[]): void {
  for (const mapping of more) {
    if (into.length >= ENOUGH) return;
    const text = JSON.stringify(mapping);
    if (!into.some((known) => JSON.stringify(known) === text)) into.push(mapping);
  }
}

/**
 * The ways the stored automatic keys fall on the slots (at most two): each
 * a list of positions with the named key that each stands for.
 */
function readings(slots: readonly Slot[], stored: ReadonlyMap<number, unknown>): Mapping[] {
  const last = Math.max(...stored.keys());
  const fits = (position: number, field: AutoField) => {
    const value = stored.get(position);
    return typeof value === 'string' && (field.options === undefined || field.options.includes(value));
  };
  // Whether a control with an automatic key stands at or after each slot.
  const autoFrom: boolean[] = [];
  for (let slot = slots.length - 1; slot >= 0; slot -= 1) {
    autoFrom[slot] = slots[slot].kind === 'auto' || (autoFrom[slot + 1] ?? false);
  }
  const memo = new Map<string, Mapping[]>();
  const from = (slot: number, position: number): Mapping[] => {
    // Past the last stored key: the rest must be controls without one.
    if (position > last) return slot < slots.length && autoFrom[slot] ? [] : [[]];
    if (slot === slots.length) return [];
    const memoKey = `${slot}:${position}`;
    const known = memo.get(memoKey);
    if (known) return known;
    const spec = slots[slot];
    const found: Mapping[] = [];
    const then = (pairs: Mapping, next: number) =>
      merge(
        found,
        from(slot + 1, next).map((rest) => [...pairs, ...rest]),
      );
    switch (spec.kind) {
      case 'named':
        if (!stored.has(position)) then([], position + 1);
        break;
      case 'upload':
        then([], position);
        if (!stored.has(position)) then([], position + 1);
        break;
      case 'auto':
        if (fits(position, spec)) then([[position, spec.key]], position + 1);
        break;
      case 'rows': {
        const width = spec.fields.length;
        const pairs: [number, string][] = [];
        for (let row = 0; found.length < ENOUGH; row += 1) {
          const start = position + row * width;
          then(pairs, start);
          if (!spec.fields.every((field, k) => fits(start + k, field))) break;
          spec.fields.forEach((field, k) => pairs.push([start + k, `${spec.path}.${row}.${field.key}`]));
        }
        break;
      }
    }
    memo.set(memoKey, found);
    return found;
  };
  return from(0, 0);
}

/** Whether the profile already holds a key that a reading would write, or a row of a list it would fill. */
function holdsTargets(profile: Readonly<Profile>, slots: readonly Slot[]): boolean {
  const exact = new Set<string>();
  const prefixes: string[] = [];
  for (const slot of slots) {
    if (slot.kind === 'auto') exact.add(slot.key);
    if (slot.kind === 'rows') prefixes.push(`${slot.path}.`);
  }
  return Object.keys(profile).some((key) => exact.has(key) || prefixes.some((prefix) => key.startsWith(prefix)));
}

/**
 * The profile with its automatic keys read into the named keys of the
 * controls that earlier versions left without a name, when the page that
 * gave them (the panels given, in page order, up to the one that holds
 * those controls) can be recomputed from the profile exactly; otherwise the
 * profile itself. A page with a view whose panel is missing cannot be.
 */
export function recoverAutoKeys(profile: Readonly<Profile>, panels: readonly (PanelSpec | undefined)[]): Readonly<Profile> {
  const stored = new Map<number, unknown>();
  for (const [key, value] of Object.entries(profile)) {
    if (!key.startsWith(AUTO_KEY_PREFIX)) continue;
    const position = key.slice(AUTO_KEY_PREFIX.length);
    // Only the keys the page itself wrote ("__auto__" and a position).
    if (!/^(0|[1-9]\d*)$/.test(position)) return profile;
    stored.set(Number(position), value);
  }
  if (stored.size === 0 || panels.some((panel) => panel === undefined)) return profile;

  const answers: Answers = Object.fromEntries(Object.entries(profile).filter(([, value]) => typeof value === 'string')) as Answers;
  const slots: Slot[] = [];
  try {
    for (const panel of panels) layout(panel?.elements ?? [], '', profile, answers, slots);
  } catch (error) {
    if (error instanceof NotRecomputable) return profile;
    throw error;
  }
  if (holdsTargets(profile, slots)) return profile;
  if (slots.some((slot) => slot.kind === 'named' && slot.key !== undefined && !(slot.key in profile))) return profile;
  const found = readings(slots, stored);
  if (found.length !== 1) return profile;

  const out: Profile = { ...profile };
  for (const [position, key] of found[0]) {
    out[key] = stored.get(position);
    delete out[`${AUTO_KEY_PREFIX}${position}`];
  }
  return out;
}

/**
 * The panel reading its stored profile through `recoverAutoKeys`, over the
 * panels that stand before it in the page and itself. The panels are asked
 * for when a profile is read, so that the catalogue that lists this panel
 * can name them.
 */
export function withLegacyAutoKeys(panel: PanelSpec, panelsBefore: () => readonly (PanelSpec | undefined)[]): PanelSpec {
  return { ...panel, prepare: (profile) => recoverAutoKeys(profile, [...panelsBefore(), panel]) as Profile };
}
