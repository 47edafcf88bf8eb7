import { describe, expect, it } from 'vitest';
import * as tables from './catalogue/testing/fieldTables';
import type { FieldRow } from './catalogue/testing/walkPanel';
import { isProfileKey } from './profileKeys';

// Every key that the catalogue's field tables list, with its list indices
// filled in: what the editor stores is what an import may bring back.
const TABLE_KEYS = Object.values(tables)
  .filter((value): value is readonly FieldRow[] => Array.isArray(value))
  .flatMap((rows) => rows.flatMap((row) => (row.key ? [row.key] : [])));

describe('the keys of the Information Profile', () => {
  it('include every key of the catalogue, for any item of a list', () => {
    expect(TABLE_KEYS.length).toBeGreaterThan(100);
    for (const key of TABLE_KEYS) {
      for (const [i, j] of [
        ['0', '0'],
        ['4', '2'],
      ]) {
        const stored = key.replace('<i>', i).replace('<j>', j).replace('<n>', i);
        expect(isProfileKey(stored), stored).toBe(true);
      }
    }
  });

  it.each([
    ['the time of the last save', '_lastModified', true],
    ['an unnamed control', '__auto__17', true],
    ['a count key', 'personal.emergency.count', true],
    ['a count key inside a list item', 'estatePlanning.trusts.1.trusteesCount', true],
    ['a field of a list item', 'personal.emergency.3.mobile', true],
    ['a list item field without its index', 'personal.emergency.mobile', false],
    ['a field with a part too many', 'personal.fullName.first', false],
    ['an index where a name belongs', 'personal.0', false],
    ['an automatic key without a number', '__auto__', false],
    ['a name no control has', 'settings.theme', false],
    ['an object prototype name', '__proto__', false],
    ['another one', 'constructor', false],
    ['the empty key', '', false],
  ])('%s: %s', (_case, key, expected) => {
    expect(isProfileKey(key)).toBe(expected);
  });
});
