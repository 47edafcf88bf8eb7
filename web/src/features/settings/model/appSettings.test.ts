import { beforeEach, describe, expect, it } from 'vitest';
import {
  appearanceChanges,
  applyClassChanges,
  DEFAULT_SETTINGS,
  loadSettings,
  parseStoredSettings,
  SETTINGS_STORAGE_KEY,
  writeSettingField,
} from './appSettings';

function classesAfter(stored: string | null, start: string[] = ['font-size-small', 'compact-mode']): string[] {
  const root = document.createElement('html');
  root.classList.add(...start);
  applyClassChanges(root, appearanceChanges(parseStoredSettings(stored)));
  return [...root.classList].sort();
}

describe('appearance classes from the settings record', () => {
  it.each([
    ['no record', null, ['font-size-medium']],
    ['compact without a font size', '{"compactMode":true}', ['compact-mode', 'font-size-medium']],
    ['a font size', '{"fontSize":"large","compactMode":false}', ['font-size-large']],
    ['a record that is not JSON', '{oops', ['compact-mode', 'font-size-small']],
    ['JSON that is not an object', '[1,2]', ['compact-mode', 'font-size-small']],
  ])('%s', (_case, stored, expected) => {
    expect(classesAfter(stored)).toEqual(expected);
  });
});

describe('the settings record', () => {
  beforeEach(() => localStorage.clear());

  it('overlays the stored fields on the defaults', () => {
    localStorage.setItem(SETTINGS_STORAGE_KEY, JSON.stringify({ sessionTimeout: '5', extra: 'kept' }));
    expect(loadSettings()).toEqual({ ...DEFAULT_SETTINGS, sessionTimeout: '5', extra: 'kept' });
  });

  it('changes one field and keeps every other one written meanwhile', () => {
    localStorage.setItem(SETTINGS_STORAGE_KEY, JSON.stringify({ fontSize: 'small' }));
    localStorage.setItem(SETTINGS_STORAGE_KEY, JSON.stringify({ fontSize: 'small', language: 'fr' }));
    writeSettingField('compactMode', true);
    expect(JSON.parse(localStorage.getItem(SETTINGS_STORAGE_KEY) as string)).toEqual({
      fontSize: 'small',
      language: 'fr',
      compactMode: true,
    });
  });

  it('replaces a record that cannot be read', () => {
    localStorage.setItem(SETTINGS_STORAGE_KEY, 'garbage');
    writeSettingField('weeklyDigest', true);
    expect(JSON.parse(localStorage.getItem(SETTINGS_STORAGE_KEY) as string)).toEqual({ weeklyDigest: true });
  });
});
