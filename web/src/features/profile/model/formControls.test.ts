import { afterEach, describe, expect, it, vi } from 'vitest';
import { applyValues } from './applyValues';
import {
  assignAutoKeys,
  autoKeyFor,
  collectProfile,
  indexControls,
  listFormControls,
  resolveKeys,
  verifyLoaded,
  writeControlValue,
  type FormControl,
} from './formControls';

function mount(html: string): HTMLElement {
  const container = document.createElement('div');
  container.innerHTML = html;
  document.body.appendChild(container);
  return container;
}

afterEach(() => {
  document.body.innerHTML = '';
});

describe('collectProfile', () => {
  it('reads every kind of control', () => {
    const container = mount(`
      <input name="personal.fullName" value="Ana Tester">
      <input type="number" name="assets.value" value="12">
      <input type="hidden" name="personal.dateOfBirth" value="05/03/1980">
      <textarea name="personal.notes">line one
line two</textarea>
      <select name="personal.maritalStatus"><option value="">Select status</option><option value="married" selected>Married</option></select>
      <input type="checkbox" name="flags.ticked" checked>
      <input type="checkbox" name="flags.unticked">
      <input type="radio" name="will" value="yes">
      <input type="radio" name="will" value="no" checked>
      <input type="radio" name="spouse-will" value="yes">
      <input type="radio" name="spouse-will" value="no">
      <input type="file" name="upload">
      <input type="button" name="b" value="x"><input type="submit" name="s" value="x"><input type="reset" name="r" value="x">
      <input name="empty.field" value="">
    `);
    expect(collectProfile(container)).toEqual({
      'personal.fullName': 'Ana Tester',
      'assets.value': '12',
      'personal.dateOfBirth': '05/03/1980',
      'personal.notes': 'line one\nline two',
      'personal.maritalStatus': 'married',
      'flags.ticked': true,
      'flags.unticked': false,
      will: 'no',
      'empty.field': '',
    });
  });

  it('answers the empty object without a container', () => {
    expect(collectProfile(null)).toEqual({});
  });

  it('stores unnamed controls under automatic keys by position', () => {
    const container = mount(`
      <input name="a" value="1">
      <input value="two" placeholder="Beneficiary name">
      <select aria-label="Category"><option value="Cash" selected>Cash</option></select>
      <input type="checkbox" checked>
      <input type="radio" value="r1">
      <input type="radio" value="r2" checked>
    `);
    expect(collectProfile(container)).toEqual({
      a: '1',
      __auto__1: 'two',
      __auto__2: 'Cash',
      __auto__3: true,
      __auto__5: 'r2',
    });
    const [, text, select] = listFormControls(container);
    expect(text.getAttribute('data-field-label')).toBe('Beneficiary name');
    expect(select.getAttribute('data-field-label')).toBe('Category');
  });
});

describe('autoKeyFor', () => {
  it('keeps a control\'s first key when controls before it come and go', () => {
    const container = mount('<input name="a"><input id="target" placeholder="Name">');
    const target = container.querySelector('#target') as HTMLInputElement;
    expect(autoKeyFor(target, 1)).toBe('__auto__1');
    const newcomer = document.createElement('input');
    newcomer.value = 'new';
    target.value = 'kept';
    container.prepend(newcomer);
    expect(collectProfile(container)).toEqual({ __auto__0: 'new', a: '', __auto__1: 'kept' });
    expect(autoKeyFor(target, 9)).toBe('__auto__1');
  });

  it('does not replace a label the control already has', () => {
    const control = document.createElement('input');
    control.setAttribute('placeholder', 'Placeholder');
    control.setAttribute('data-field-label', 'Given');
    autoKeyFor(control, 0);
    expect(control.getAttribute('data-field-label')).toBe('Given');
  });
});

describe('writeControlValue', () => {
  it('writes values as an edit would and fires bubbling input and change', () => {
    const container = mount(`
      <input name="t"><textarea name="n"></textarea>
      <select name="s"><option value="">-</option><option value="b">B</option></select>
      <input type="checkbox" name="c">
      <input type="radio" name="r" value="yes"><input type="radio" name="r" value="no">
    `);
    const seen: string[] = [];
    container.addEventListener('input', (event) => seen.push(`input:${(event.target as FormControl).name}`));
    container.addEventListener('change', (event) => seen.push(`change:${(event.target as FormControl).name}`));
    const index = indexControls(container);
    for (const [name, value] of Object.entries({ t: 'text', n: null, s: 'b', c: 'yes', r: 'no' })) {
      expect(writeControlValue(container, index.byName(name)!, value)).toBe(true);
    }
    expect(collectProfile(container)).toEqual({ t: 'text', n: '', s: 'b', c: true, r: 'no' });
    expect(seen).toEqual(['input:t', 'change:t', 'input:n', 'change:n', 'input:s', 'change:s', 'input:c', 'change:c', 'input:r', 'change:r']);
  });

  it('leaves a focused control and a radio group without a matching button alone', () => {
    const container = mount('<input name="t" value="typing"><input type="radio" name="r" value="yes" checked>');
    const [text, radio] = listFormControls(container);
    text.focus();
    const changed = vi.fn();
    container.addEventListener('change', changed);
    expect(writeControlValue(container, text, 'loaded')).toBe(false);
    expect(writeControlValue(container, radio, 'maybe')).toBe(false);
    expect(collectProfile(container)).toEqual({ t: 'typing', r: 'yes' });
    expect(changed).not.toHaveBeenCalled();
  });

  it('passes a file chooser by when an automatic key falls on it, and writes the rest of the batch', async () => {
    // Stored values whose automatic positions now fall on an upload box's chooser.
    const container = mount('<input placeholder="a"><input type="file"><input placeholder="b">');
    assignAutoKeys(container);
    const profile = { __auto__0: 'first', __auto__1: 'C:\\fakepath\\will.pdf', __auto__2: 'last' };
    await applyValues(container, profile, { stale: () => false });
    const [first, chooser, last] = listFormControls(container) as HTMLInputElement[];
    expect([first.value, chooser.value, last.value]).toEqual(['first', '', 'last']);
    expect(writeControlValue(container, chooser, 'x')).toBe(false);
  });
});

describe('applyValues', () => {
  it('writes only the values that the controls do not show yet, and answers their keys', async () => {
    const container = mount(`
      <input name="t" value="kept"><input name="u">
      <select name="s"><option value="">-</option><option value="b" selected>B</option></select>
      <input type="radio" name="r" value="yes" checked><input type="radio" name="r" value="no">
      <input type="checkbox" name="c">
    `);
    const seen: string[] = [];
    container.addEventListener('change', (event) => seen.push((event.target as FormControl).name));
    const written = await applyValues(container, { t: 'kept', u: 'new', s: 'b', r: 'yes', c: false, gone: 'x' }, { stale: () => false });
    expect(written).toEqual(['u']);
    expect(seen).toEqual(['u']);
    expect(collectProfile(container)).toEqual({ t: 'kept', u: 'new', s: 'b', r: 'yes', c: false });
  });
});

describe('verifyLoaded', () => {
  it('is the share of stored keys that their controls show', () => {
    const container = mount(`
      <input name="a" value="1"><input name="b" value="other">
      <input type="checkbox" name="c" checked>
      <input type="radio" name="r" value="yes" checked><input type="radio" name="r" value="no">
    `);
    expect(verifyLoaded(container, { a: '1', c: 'on', r: 'yes', _lastModified: 5 })).toBe(1);
    expect(verifyLoaded(container, { a: '1', b: 'stored', 'gone.key': 'x', r: 'no' })).toBe(0.25);
    expect(verifyLoaded(container, {})).toBe(1);
    expect(verifyLoaded(container, { _lastModified: 1 })).toBe(1);
  });
});

describe('resolveKeys', () => {
  it('puts drop-downs, radios, check boxes and counts first, then plain fields, and keeps the rest unresolved', () => {
    const container = mount(`
      <select name="s"><option value="x">x</option></select>
      <input type="radio" name="r" value="yes"><input type="checkbox" name="c">
      <input name="list.count"><input name="plain"><input data-field-key="__auto__7">
    `);
    const resolved = resolveKeys(container, {}, ['plain', 's', 'r', 'c', 'list.count', '__auto__7', 'later.field', '_lastModified']);
    const names = (found: [string, FormControl, unknown][]) => found.map(([, control]) => control.name || control.getAttribute('data-field-key'));
    expect(names(resolved.priority)).toEqual(['s', 'r', 'c', 'list.count']);
    expect(names(resolved.plain)).toEqual(['plain', '__auto__7']);
    expect(resolved.unresolved).toEqual(['later.field', '_lastModified']);
  });

  it('never matches an automatic key to a control that has a name of its own', () => {
    const container = mount('<input name="named" data-field-key="__auto__0">');
    expect(resolveKeys(container, {}, ['__auto__0']).unresolved).toEqual(['__auto__0']);
  });
});
