// The profile editor works on the page itself: every form control inside the
// editor's container is one field of the profile, named by its key. These
// functions read the controls into the flat profile object, give unnamed
// controls a stable automatic key, and write stored values back.

export type FormControl = HTMLInputElement | HTMLTextAreaElement | HTMLSelectElement;
export type Profile = Record<string, unknown>;

export const AUTO_KEY_PREFIX = '__auto__';
export const FIELD_KEY_ATTRIBUTE = 'data-field-key';
export const FIELD_LABEL_ATTRIBUTE = 'data-field-label';
/**
 * Marks an element whose controls take their values from their panel alone
 * (a panel that reads stored items under other indices): the editor's
 * writes of loaded values pass them by.
 */
export const SELF_HYDRATED_ATTRIBUTE = 'data-self-hydrated';

const SKIPPED_INPUT_TYPES = new Set(['file', 'button', 'submit', 'reset']);

/** Every input, textarea and select inside the container, in document order. */
export function listFormControls(container: ParentNode): FormControl[] {
  return Array.from(container.querySelectorAll<FormControl>('input, textarea, select'));
}

function isInput(control: Element): control is HTMLInputElement {
  return control instanceof HTMLInputElement;
}

function inputType(control: Element): string {
  return isInput(control) ? control.type.toLowerCase() : '';
}

/**
 * The automatic key of an unnamed control: "__auto__" and its position,
 * remembered on the control so that it keeps its first key for the life of
 * the page even when controls before it come and go.
 */
export function autoKeyFor(control: Element, position: number): string {
  const existing = control.getAttribute(FIELD_KEY_ATTRIBUTE);
  if (existing !== null) return existing;
  const key = `${AUTO_KEY_PREFIX}${position}`;
  control.setAttribute(FIELD_KEY_ATTRIBUTE, key);
  if (!control.hasAttribute(FIELD_LABEL_ATTRIBUTE)) {
    const placeholder = control.getAttribute('placeholder');
    const label = placeholder || control.getAttribute('aria-label');
    if (label) control.setAttribute(FIELD_LABEL_ATTRIBUTE, label);
  }
  return key;
}

/** The radio buttons of one group inside the container. */
function radioGroup(container: ParentNode, name: string): HTMLInputElement[] {
  const quoted = name.replace(/["\\]/g, '\\$&');
  return Array.from(container.querySelectorAll<HTMLInputElement>(`input[type="radio"][name="${quoted}"]`));
}

/** The value of the checked button of each named radio group among the controls. */
function checkedRadios(controls: readonly FormControl[]): Map<string, string> {
  const checked = new Map<string, string>();
  for (const control of controls) {
    if (isInput(control) && control.type === 'radio' && control.name && control.checked && !checked.has(control.name)) {
      checked.set(control.name, control.value);
    }
  }
  return checked;
}

/** The flat profile object that the controls inside the container show now. */
export function collectProfile(container: ParentNode | null | undefined): Profile {
  const profile: Profile = {};
  if (!container) return profile;
  const controls = listFormControls(container);
  // One pass over the radio buttons, not one per button.
  const radios = checkedRadios(controls);
  controls.forEach((control, position) => {
    const type = inputType(control);
    if (type === 'checkbox') {
      const input = control as HTMLInputElement;
      profile[input.name || autoKeyFor(input, position)] = input.checked;
      return;
    }
    if (type === 'radio') {
      const input = control as HTMLInputElement;
      if (input.name) {
        const value = radios.get(input.name);
        if (value !== undefined) profile[input.name] = value;
      } else if (input.checked) {
        profile[autoKeyFor(input, position)] = input.value;
      }
      return;
    }
    if (SKIPPED_INPUT_TYPES.has(type)) return;
    profile[control.name || autoKeyFor(control, position)] = control.value;
  });
  return profile;
}

/** Gives every unnamed control of the container its automatic key. */
export function assignAutoKeys(container: ParentNode, controls: readonly FormControl[] = listFormControls(container)): void {
  controls.forEach((control, position) => {
    if (!control.name) autoKeyFor(control, position);
  });
}

/** Looks controls up by name and by automatic key. */
export interface ControlIndex {
  byName(key: string): FormControl | undefined;
  byFieldKey(key: string): FormControl | undefined;
  /** The value of the checked button of the named radio group. */
  checkedValue(name: string): string | undefined;
  /** Whether the control already shows what writing the value into it would give it. */
  holds(control: FormControl, value: unknown): boolean;
}

/** An index of the controls inside the container (as listed now, unless given). */
export function indexControls(container: ParentNode, controls: readonly FormControl[] = listFormControls(container)): ControlIndex {
  const names = new Map<string, FormControl>();
  const fieldKeys = new Map<string, FormControl>();
  for (const control of controls) {
    const name = control.name;
    if (name) {
      if (!names.has(name)) names.set(name, control);
      continue;
    }
    const fieldKey = control.getAttribute(FIELD_KEY_ATTRIBUTE);
    if (fieldKey !== null && !fieldKeys.has(fieldKey)) fieldKeys.set(fieldKey, control);
  }
  let radios: Map<string, string> | null = null;
  const checkedValue = (name: string) => (radios ??= checkedRadios(controls)).get(name);
  return {
    byName: (key) => names.get(key),
    byFieldKey: (key) => fieldKeys.get(key),
    checkedValue,
    holds: (control, value) => holdsValue(container, control, value, checkedValue),
  };
}

/**
 * Whether the control already shows what writing the value into it would
 * give it; `checkedIn` answers the value of the checked button of a radio
 * group inside the container (by default looked up there).
 */
export function holdsValue(
  container: ParentNode,
  control: FormControl,
  value: unknown,
  checkedIn: (name: string) => string | undefined = (name) => checkedRadios(radioGroup(container, name)).get(name),
): boolean {
  const type = inputType(control);
  if (type === 'checkbox') return (control as HTMLInputElement).checked === Boolean(value);
  if (type === 'radio') {
    const input = control as HTMLInputElement;
    if (!input.name) return input.checked && input.value === String(value);
    return checkedIn(input.name) === String(value);
  }
  return control.value === (value === null || value === undefined ? '' : String(value));
}

// React keeps its own record of a control's value and ignores an input event
// that does not change it; the prototype's setter writes past that record,
// so a written value reaches the panel like a typed one.
function setNativeValue(control: FormControl, value: string): void {
  const prototype = Object.getPrototypeOf(control) as object;
  const setter = Object.getOwnPropertyDescriptor(prototype, 'value')?.set;
  if (setter) setter.call(control, value);
  else control.value = value;
}

function setNativeChecked(control: HTMLInputElement, checked: boolean): void {
  const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'checked')?.set;
  if (setter) setter.call(control, checked);
  else control.checked = checked;
}

function fireEditEvents(control: Element): void {
  control.dispatchEvent(new Event('input', { bubbles: true }));
  control.dispatchEvent(new Event('change', { bubbles: true }));
}

/**
 * Writes one stored value into a control, as an edit would, and fires the
 * bubbling input and change events so that the panel follows (counts and
 * answers update). A control that has the focus is left alone, and so is
 * one inside a self-hydrated element, and a file chooser or button (which
 * hold no profile value; a file chooser refuses any value but the empty
 * one). Answers whether a value was written.
 */
export function writeControlValue(container: ParentNode, control: FormControl, value: unknown): boolean {
  if (control.ownerDocument.activeElement === control) return false;
  if (control.closest(`[${SELF_HYDRATED_ATTRIBUTE}]`)) return false;
  const type = inputType(control);
  if (SKIPPED_INPUT_TYPES.has(type)) return false;
  if (type === 'checkbox') {
    setNativeChecked(control as HTMLInputElement, Boolean(value));
    fireEditEvents(control);
    return true;
  }
  if (type === 'radio') {
    const input = control as HTMLInputElement;
    const text = String(value);
    const group = input.name ? radioGroup(container, input.name) : [input];
    const match = group.find((button) => button.value === text);
    if (!match || match.ownerDocument.activeElement === match) return false;
    setNativeChecked(match, true);
    fireEditEvents(match);
    return true;
  }
  setNativeValue(control, value === null || value === undefined ? '' : String(value));
  fireEditEvents(control);
  return true;
}

function showsValue(index: ControlIndex, control: FormControl, value: unknown): boolean {
  const type = inputType(control);
  if (type === 'checkbox') return (control as HTMLInputElement).checked === Boolean(value);
  if (type === 'radio') return (index.checkedValue((control as HTMLInputElement).name) ?? null) === value;
  return control.value === value;
}

/**
 * The share of the profile's keys (those not beginning with "_") whose
 * control exists and shows the stored value; 1 when there is no such key.
 * `index` is an index of the container's controls as they stand now.
 */
export function verifyLoaded(container: ParentNode, profile: Profile, index: ControlIndex = indexControls(container)): number {
  let counted = 0;
  let loaded = 0;
  for (const key in profile) {
    if (key.startsWith('_')) continue;
    counted += 1;
    const control = index.byName(key);
    if (control && showsValue(index, control, profile[key])) loaded += 1;
  }
  return counted === 0 ? 1 : loaded / counted;
}

export interface ResolvedKeys {
  /** Drop-downs, radio buttons, check boxes and counts: written first, so lists and groups render. */
  priority: [key: string, control: FormControl, value: unknown][];
  plain: [key: string, control: FormControl, value: unknown][];
  unresolved: string[];
  /** Keys whose control already shows the value (only sorted out when asked for). */
  held: string[];
}

function isPriority(control: FormControl, key: string): boolean {
  const type = inputType(control);
  return control instanceof HTMLSelectElement || type === 'radio' || type === 'checkbox' || key.endsWith('.count');
}

/**
 * Sorts the given keys by the control each finds: by name first, then by
 * automatic key. With `skipHeld`, a key whose control already shows its
 * value goes to `held` instead of being written again.
 */
export function resolveKeys(container: ParentNode, profile: Profile, keys: Iterable<string>, { skipHeld = false } = {}): ResolvedKeys {
  const index = indexControls(container);
  const resolved: ResolvedKeys = { priority: [], plain: [], unresolved: [], held: [] };
  for (const key of keys) {
    const control = index.byName(key) ?? index.byFieldKey(key);
    if (!control) resolved.unresolved.push(key);
    else if (skipHeld && index.holds(control, profile[key])) resolved.held.push(key);
    else if (isPriority(control, key)) resolved.priority.push([key, control, profile[key]]);
    else resolved.plain.push([key, control, profile[key]]);
  }
  return resolved;
}

/** Whether the element that has the focus is a form control being typed into. */
export function focusIsInFormControl(document: Document): boolean {
  const active = document.activeElement;
  return active instanceof HTMLInputElement || active instanceof HTMLTextAreaElement || active instanceof HTMLSelectElement;
}
