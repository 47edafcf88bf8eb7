import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { ProfileLoad } from '@/features/profile-store';
import type { Profile } from './formControls';
import { NOT_SAVABLE_NOW, ProfileEditorEngine, type LoadState } from './profileEngine';

const FORM = `
  <input name="personal.fullName">
  <input name="personal.placeOfBirth">
  <input type="radio" name="will" value="yes"><input type="radio" name="will" value="no">
  <button type="button" id="elsewhere">Print</button>
`;

interface Setup {
  /** The answers of the successive loads; an Error is thrown. */
  loads?: (ProfileLoad | Error)[];
  save?: (profile: Profile) => Promise<void>;
  html?: string;
  /** Whether to attach the engine to the form at once (else the test does, after `engine.read()`). */
  attach?: boolean;
  /** Called with each load state as the engine reports it. */
  onState?(state: LoadState): void;
}

function setup({ loads = [{ ok: true, profile: null }], save = async () => {}, html = FORM, attach = true, onState }: Setup = {}) {
  const container = document.createElement('div');
  container.innerHTML = html;
  document.body.appendChild(container);
  let next = 0;
  const load = vi.fn(async () => {
    const answer = loads[Math.min(next++, loads.length - 1)];
    if (answer instanceof Error) throw answer;
    return answer;
  });
  const saveSpy = vi.fn(save);
  const seen = { snapshots: [] as Profile[], saving: [] as boolean[], saved: [] as Date[], states: [] as LoadState[] };
  let now = 1_700_000_000_000;
  const engine = new ProfileEditorEngine(
    { load, save: saveSpy, now: () => now },
    {
      snapshot: (profile) => seen.snapshots.push(profile),
      saving: (saving) => seen.saving.push(saving),
      saved: (at) => seen.saved.push(at),
      loadState: (state) => {
        seen.states.push(state);
        onState?.(state);
      },
    },
  );
  if (attach) engine.attach(container);
  const field = (name: string) => container.querySelector(`[name="${name}"]`) as HTMLInputElement;
  const type = (name: string, value: string) => {
    const control = field(name);
    control.value = value;
    control.dispatchEvent(new Event('input', { bubbles: true }));
  };
  return {
    container,
    engine,
    load,
    save: saveSpy,
    seen,
    field,
    type,
    setNow: (value: number) => (now = value),
  };
}

/** Lets the load (three attempts at most, 600 ms each) run to its end. */
const finishLoading = () => vi.advanceTimersByTimeAsync(2_000);

beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  vi.useRealTimers();
  document.body.innerHTML = '';
});

describe('loading the profile', () => {
  it('writes the stored values without saving them back', async () => {
    const stored = { 'personal.fullName': 'Ana Tester', will: 'yes', _lastModified: 5 };
    const { engine, save, seen, field, container } = setup({ loads: [{ ok: true, profile: stored }] });
    const changes: string[] = [];
    container.addEventListener('change', (event) => changes.push((event.target as HTMLInputElement).name));
    await finishLoading();
    expect(field('personal.fullName').value).toBe('Ana Tester');
    expect((container.querySelector('[name="will"][value="yes"]') as HTMLInputElement).checked).toBe(true);
    expect(changes).toContain('will');
    expect(seen.snapshots.at(-1)).toBe(stored);
    expect(engine.loadState).toEqual({ kind: 'loaded' });
    expect(engine.savedCopy).toBe(stored);
    expect(save).not.toHaveBeenCalled();
  });

  it('treats a new user\'s empty profile as loaded at the first attempt', async () => {
    const { engine, load, save } = setup({ loads: [{ ok: true, profile: {} }] });
    await finishLoading();
    expect(engine.loadState.kind).toBe('loaded');
    expect(load).toHaveBeenCalledTimes(1);
    expect(save).not.toHaveBeenCalled();
  });

  it('tries three times when a stored key has no control, then shows what arrived', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const { engine, field } = setup({ loads: [{ ok: true, profile: { 'personal.fullName': 'Ana', 'removed.field': 'x' } }] });
    await finishLoading();
    expect(warn.mock.calls.map(([message]) => String(message).match(/attempt \d/)?.[0])).toEqual(['attempt 1', 'attempt 2', 'attempt 3']);
    expect(engine.loadState.kind).toBe('loaded');
    expect(field('personal.fullName').value).toBe('Ana');
    warn.mockRestore();
  });

  it('writes counts and answers first, then the fields that appear with them', async () => {
    // A count that renders its item a turn later, as a panel does.
    const html = '<select name="list.count"><option>0</option><option>1</option></select><div id="items"></div>';
    const profile = { 'list.count': '1', 'list.0.name': 'Kim' };
    const { container, engine, save } = setup({ loads: [{ ok: true, profile }], html });
    container.querySelector('select')?.addEventListener('change', (event) => {
      if ((event.target as HTMLSelectElement).value !== '1') return;
      setTimeout(() => {
        if (!container.querySelector('[name="list.0.name"]')) {
          container.querySelector('#items')?.insertAdjacentHTML('beforeend', '<input name="list.0.name">');
        }
      }, 0);
    });
    await finishLoading();
    expect((container.querySelector('[name="list.0.name"]') as HTMLInputElement).value).toBe('Kim');
    expect(engine.loadState.kind).toBe('loaded');
    expect(save).not.toHaveBeenCalled();
  });

  it('takes the read made before the panels, and writes only the values the controls do not show yet', async () => {
    const stored = { 'personal.fullName': 'Ana Tester', 'personal.placeOfBirth': 'Nelson', will: 'yes', _lastModified: 5 };
    const { engine, load, save, seen, field, container } = setup({ loads: [{ ok: true, profile: stored }], attach: false });
    await engine.read();
    expect(seen.snapshots).toEqual([stored]);
    // The panels are made from the snapshot: the name and the answer are there already.
    field('personal.fullName').value = 'Ana Tester';
    (container.querySelector('[name="will"][value="yes"]') as HTMLInputElement).checked = true;
    const edited: string[] = [];
    container.addEventListener('input', (event) => edited.push((event.target as HTMLInputElement).name));
    engine.attach(container);
    await finishLoading();
    expect(edited).toEqual(['personal.placeOfBirth']);
    expect(field('personal.placeOfBirth').value).toBe('Nelson');
    expect(load).toHaveBeenCalledTimes(1);
    expect(seen.snapshots).toEqual([stored]);
    expect(engine.loadState.kind).toBe('loaded');
    expect(save).not.toHaveBeenCalled();
  });

  it('places a value stored under an automatic key before it counts as loaded', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const html = '<input name="personal.fullName"><input placeholder="Business name">';
    const shownWhenLoaded: string[] = [];
    const { engine, container } = setup({
      loads: [{ ok: true, profile: { 'personal.fullName': 'Ana', __auto__1: 'Kauri Ltd' } }],
      html,
      onState: (state) => {
        if (state.kind === 'loaded') shownWhenLoaded.push(container.querySelectorAll('input')[1].value);
      },
    });
    await finishLoading();
    // The automatic key is verified by name, which its control has none of: three attempts, then loaded.
    expect(engine.loadState.kind).toBe('loaded');
    expect(shownWhenLoaded).toEqual(['Kauri Ltd']);
    expect(container.querySelectorAll('input')[1].getAttribute('data-field-key')).toBe('__auto__1');
    warn.mockRestore();
  });

  it('reports a failed load, saves nothing over it and loads again on retry', async () => {
    const failure: ProfileLoad = { ok: false, error: 'file is not a database' };
    const { engine, save, type, load, field } = setup({
      loads: [failure, failure, failure, failure, { ok: true, profile: { 'personal.fullName': 'Ana' } }],
    });
    await finishLoading();
    expect(engine.loadState).toEqual({ kind: 'failed', error: 'file is not a database' });
    type('personal.fullName', 'typed over');
    await vi.advanceTimersByTimeAsync(1_000);
    await engine.close();
    expect(save).not.toHaveBeenCalled();
    expect(load).toHaveBeenCalledTimes(3);

    const second = setup({ loads: [failure, failure, failure, failure, { ok: true, profile: { 'personal.fullName': 'Ana' } }] });
    await finishLoading();
    second.engine.retry();
    await finishLoading();
    expect(second.engine.loadState.kind).toBe('loaded');
    expect(second.field('personal.fullName').value).toBe('Ana');
    second.type('personal.fullName', 'Ana T');
    await vi.advanceTimersByTimeAsync(500);
    expect(second.save).toHaveBeenCalledTimes(1);
    expect(field('personal.fullName').value).toBe('typed over');
  });

  it('counts a load that throws as a failed attempt', async () => {
    const { engine } = setup({ loads: [new Error('bridge gone')] });
    await finishLoading();
    expect(engine.loadState).toEqual({ kind: 'failed', error: 'bridge gone' });
  });
});

describe('autosave', () => {
  it('saves once, 500 ms after the last of three quick edits, with _lastModified', async () => {
    const { type, save, seen, setNow } = setup();
    await finishLoading();
    type('personal.fullName', 'A');
    await vi.advanceTimersByTimeAsync(100);
    type('personal.fullName', 'An');
    await vi.advanceTimersByTimeAsync(100);
    type('personal.fullName', 'Ana');
    setNow(1_700_000_000_999);
    await vi.advanceTimersByTimeAsync(499);
    expect(save).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    expect(save).toHaveBeenCalledTimes(1);
    expect(save).toHaveBeenCalledWith({ 'personal.fullName': 'Ana', 'personal.placeOfBirth': '', _lastModified: 1_700_000_000_999 });
    expect(seen.saving).toEqual([true, false]);
    expect(seen.saved.map((at) => at.getTime())).toEqual([1_700_000_000_999]);
    await vi.advanceTimersByTimeAsync(2_000);
    expect(save).toHaveBeenCalledTimes(1);
  });

  it('counts an edit reported without an event, but not before the profile has loaded', async () => {
    const { engine, save } = setup();
    engine.markEdited();
    await finishLoading();
    expect(save).not.toHaveBeenCalled();
    engine.markEdited();
    await vi.advanceTimersByTimeAsync(500);
    expect(save).toHaveBeenCalledTimes(1);
  });

  it('leaves the saved time, copy and snapshot as they were after a failed save, and saves on the next edit', async () => {
    let fail = true;
    const { engine, type, save, seen } = setup({
      loads: [{ ok: true, profile: { 'personal.fullName': 'Ana' } }],
      save: async () => {
        if (fail) throw 'database is locked';
      },
    });
    await finishLoading();
    const snapshots = seen.snapshots.length;
    const copy = engine.savedCopy;
    type('personal.fullName', 'Ana T');
    await vi.advanceTimersByTimeAsync(500);
    expect(save).toHaveBeenCalledTimes(1);
    expect(seen.saving).toEqual([true, false]);
    expect(seen.saved).toEqual([]);
    expect(seen.snapshots.length).toBe(snapshots);
    expect(engine.savedCopy).toBe(copy);
    expect(engine.dirty).toBe(true);
    await vi.advanceTimersByTimeAsync(5_000);
    expect(save).toHaveBeenCalledTimes(1); // not retried by itself

    fail = false;
    type('personal.placeOfBirth', 'Auckland');
    await vi.advanceTimersByTimeAsync(500);
    expect(save).toHaveBeenCalledTimes(2);
    expect(save.mock.calls[1][0]).toMatchObject({ 'personal.fullName': 'Ana T', 'personal.placeOfBirth': 'Auckland' });
    expect(seen.saved).toHaveLength(1);
    expect(engine.dirty).toBe(false);
  });

  it('replaces the snapshot after a save only while no field has the focus', async () => {
    const { type, seen, field, container } = setup();
    await finishLoading();
    const before = seen.snapshots.length;
    field('personal.fullName').focus();
    type('personal.fullName', 'Ana');
    await vi.advanceTimersByTimeAsync(500);
    expect(seen.snapshots.length).toBe(before);
    (container.querySelector('#elsewhere') as HTMLButtonElement).focus();
    type('personal.fullName', 'Ana T');
    await vi.advanceTimersByTimeAsync(500);
    expect(seen.snapshots.at(-1)).toMatchObject({ 'personal.fullName': 'Ana T' });
  });
});

/** Saves whose answers wait until the test lets them go (or refuses them). */
function heldSaves() {
  const pending: { resolve(): void; reject(error: unknown): void }[] = [];
  const save = (_profile: Profile) => new Promise<void>((resolve, reject) => pending.push({ resolve, reject }));
  return { save, answer: (index: number) => pending[index].resolve(), refuse: (index: number, error: unknown) => pending[index].reject(error) };
}

describe('answers that arrive late', () => {

  it.each([
    ['an edit that saves', (_engine: ProfileEditorEngine, type: (name: string, value: string) => void) => type('personal.placeOfBirth', 'Nelson')],
    ['a list item added (nothing stored yet)', (engine: ProfileEditorEngine) => engine.markChanged()],
  ])('never hands the panels a profile older than %s made after the save collected', async (_name, change) => {
    const held = heldSaves();
    const { engine, type, seen, save } = setup({ save: held.save });
    await finishLoading();
    type('personal.fullName', 'Ana');
    await vi.advanceTimersByTimeAsync(500);
    expect(save).toHaveBeenCalledTimes(1);
    const snapshots = seen.snapshots.length;
    change(engine, type);
    held.answer(0);
    await vi.advanceTimersByTimeAsync(0);
    expect(seen.snapshots.length).toBe(snapshots);
    expect(seen.saved).toHaveLength(1); // the save itself still counts
  });

  it('hands the panels the profile of a late answer when nothing changed meanwhile', async () => {
    const held = heldSaves();
    const { type, seen } = setup({ save: held.save });
    await finishLoading();
    type('personal.fullName', 'Ana');
    await vi.advanceTimersByTimeAsync(5_000);
    held.answer(0);
    await vi.advanceTimersByTimeAsync(0);
    expect(seen.snapshots.at(-1)).toMatchObject({ 'personal.fullName': 'Ana' });
  });

  it('keeps the newer of two saves that answer out of order', async () => {
    const held = heldSaves();
    const { engine, type, seen, save } = setup({ save: held.save });
    await finishLoading();
    type('personal.fullName', 'Ana');
    await vi.advanceTimersByTimeAsync(500);
    type('personal.fullName', 'Ana Tester');
    await vi.advanceTimersByTimeAsync(500);
    expect(save).toHaveBeenCalledTimes(2);
    held.answer(1);
    await vi.advanceTimersByTimeAsync(0);
    expect(seen.snapshots.at(-1)).toMatchObject({ 'personal.fullName': 'Ana Tester' });
    const snapshots = seen.snapshots.length;
    held.answer(0);
    await vi.advanceTimersByTimeAsync(0);
    expect(seen.snapshots.length).toBe(snapshots);
    expect(engine.savedCopy).toMatchObject({ 'personal.fullName': 'Ana Tester' });
    expect(engine.dirty).toBe(false);
  });

  it('makes a due save wait for held work and collect the form as the work left it', async () => {
    const { engine, type, save, field } = setup();
    await finishLoading();
    let finish: () => void = () => {};
    void engine.hold(() => new Promise<void>((resolve) => (finish = resolve)));
    type('personal.fullName', 'Ana');
    await vi.advanceTimersByTimeAsync(2_000);
    expect(save).not.toHaveBeenCalled();
    field('personal.placeOfBirth').value = 'set by the held work';
    finish();
    await vi.advanceTimersByTimeAsync(0);
    expect(save).toHaveBeenCalledTimes(1);
    expect(save.mock.calls[0][0]).toMatchObject({ 'personal.placeOfBirth': 'set by the held work' });
  });
});

describe('closing the editor', () => {
  it('saves nothing when every edit was saved', async () => {
    const { engine, save, type } = setup({ loads: [{ ok: true, profile: { 'personal.fullName': 'Ana' } }] });
    await finishLoading();
    await engine.close();
    expect(save).not.toHaveBeenCalled();

    const edited = setup();
    await finishLoading();
    edited.type('personal.fullName', 'Ana');
    await vi.advanceTimersByTimeAsync(500);
    await edited.engine.close();
    expect(edited.save).toHaveBeenCalledTimes(1);
    type('personal.fullName', 'after closing');
    await vi.advanceTimersByTimeAsync(1_000);
    expect(save).not.toHaveBeenCalled();
  });

  it('saves the edit of its last 500 ms at once, and only once', async () => {
    const { engine, save, type } = setup({ loads: [{ ok: true, profile: { 'personal.fullName': 'Ana' } }] });
    await finishLoading();
    type('personal.fullName', 'Ana Tester');
    await vi.advanceTimersByTimeAsync(200);
    await engine.close();
    expect(save).toHaveBeenCalledTimes(1);
    expect(save.mock.calls[0][0]).toMatchObject({ 'personal.fullName': 'Ana Tester' });
    await vi.advanceTimersByTimeAsync(2_000);
    expect(save).toHaveBeenCalledTimes(1);
  });

  it('reports the save made on closing like any other, so the cloud upload follows it', async () => {
    const { engine, seen, type } = setup({ loads: [{ ok: true, profile: { 'personal.fullName': 'Ana' } }] });
    await finishLoading();
    type('personal.fullName', 'Ana Tester');
    await engine.close();
    expect(seen.saved).toHaveLength(1);
  });

  it('saves nothing while suspended, not even on closing, and saves a waiting edit once resumed', async () => {
    const { engine, save, type } = setup({ loads: [{ ok: true, profile: { 'personal.fullName': 'Ana' } }] });
    await finishLoading();
    type('personal.fullName', 'typed');
    engine.suspend();
    await vi.advanceTimersByTimeAsync(1_000);
    await engine.flush();
    expect(save).not.toHaveBeenCalled();
    engine.resume();
    await vi.advanceTimersByTimeAsync(500);
    expect(save).toHaveBeenCalledTimes(1);

    type('personal.fullName', 'typed again');
    engine.suspend();
    await engine.close();
    expect(save).toHaveBeenCalledTimes(1);
  });

  it('saves again an edit whose autosave failed', async () => {
    let calls = 0;
    const { engine, save, type } = setup({
      save: async () => {
        calls += 1;
        if (calls === 1) throw 'disk full';
      },
    });
    await finishLoading();
    type('personal.fullName', 'Ana');
    await vi.advanceTimersByTimeAsync(500);
    await engine.close();
    expect(save).toHaveBeenCalledTimes(2);
    expect(save.mock.calls[1][0]).toMatchObject({ 'personal.fullName': 'Ana' });
  });

  it('stops a load that is still running', async () => {
    const { engine, save, field } = setup({ loads: [{ ok: true, profile: { 'personal.fullName': 'Ana' } }] });
    await engine.close();
    await finishLoading();
    expect(field('personal.fullName').value).toBe('');
    expect(save).not.toHaveBeenCalled();
  });
});

describe('a save ahead of a change not yet on screen', () => {
  const withoutPlace = (profile: Profile): Profile => {
    const { ['personal.placeOfBirth']: _dropped, ...rest } = profile;
    return rest;
  };

  it('is sent at once with what the change makes of the form, after a save already under way has answered', async () => {
    const held = heldSaves();
    const { engine, type, save, field } = setup({ save: held.save });
    await finishLoading();
    type('personal.fullName', 'Ana');
    await vi.advanceTimersByTimeAsync(500);
    expect(save).toHaveBeenCalledTimes(1);
    field('personal.placeOfBirth').value = 'Napier';
    let settled = false;
    const ahead = engine.saveAhead(withoutPlace).then(() => (settled = true));
    await vi.advanceTimersByTimeAsync(0);
    expect(save).toHaveBeenCalledTimes(1);
    held.answer(0);
    await vi.advanceTimersByTimeAsync(0);
    expect(save).toHaveBeenCalledTimes(2);
    expect(save.mock.calls[1][0]).toMatchObject({ 'personal.fullName': 'Ana', _lastModified: expect.any(Number) });
    expect(save.mock.calls[1][0]).not.toHaveProperty('personal.placeOfBirth');
    held.answer(1);
    await ahead;
    expect(settled).toBe(true);
    expect(engine.savedCopy).toBe(save.mock.calls[1][0]);
  });

  it('makes the closing save wait for its answer, and a close meanwhile does not stop it', async () => {
    const held = heldSaves();
    const { engine, type, save, field } = setup({ save: held.save });
    await finishLoading();
    type('personal.fullName', 'Ana');
    // The change's work: its save ahead, then the change on screen (as a list does after its documents were renamed).
    const change = engine.hold(async () => {
      await engine.saveAhead(withoutPlace);
      field('personal.placeOfBirth').value = '';
      engine.markEdited();
    });
    await vi.advanceTimersByTimeAsync(0);
    expect(save).toHaveBeenCalledTimes(1);
    const closed = engine.close();
    await vi.advanceTimersByTimeAsync(1_000);
    expect(save).toHaveBeenCalledTimes(1);
    held.answer(0);
    await change;
    await closed;
    // The save ahead covered every edit made before it: nothing is left for the closing save.
    expect(save).toHaveBeenCalledTimes(1);
    expect(engine.dirty).toBe(false);
  });

  it('rejects, leaving the saved copy as it was, when the save fails or nothing may be saved now', async () => {
    const held = heldSaves();
    const stored = { 'personal.fullName': 'Ana' };
    const { engine, save } = setup({ loads: [{ ok: true, profile: stored }], save: held.save });
    await finishLoading();
    const refused = engine.saveAhead(withoutPlace);
    await vi.advanceTimersByTimeAsync(0);
    held.refuse(0, 'disk I/O error');
    await expect(refused).rejects.toBe('disk I/O error');
    expect(engine.savedCopy).toBe(stored);

    engine.suspend();
    await expect(engine.saveAhead(withoutPlace)).rejects.toThrow(NOT_SAVABLE_NOW);
    const failed = setup({ loads: [{ ok: false, error: 'file is not a database' }] });
    await finishLoading();
    await expect(failed.engine.saveAhead(withoutPlace)).rejects.toThrow(NOT_SAVABLE_NOW);
    expect(save).toHaveBeenCalledTimes(1);
    expect(failed.save).not.toHaveBeenCalled();
  });
});
