import { describe, expect, it } from 'vitest';
import { addManual, joined, removeManual, setSource, type SourceLists } from './profileData';

const house = { id: 'h', category: 'Real Property', name: 'House', value: 500000 };
const car = { id: 'c', category: 'Vehicles', name: 'Car', value: 12000, description: 'Blue' };

describe('statement entries by source', () => {
  it('tags every item with its source and joins lists in first-publish order', () => {
    let lists: SourceLists = new Map();
    lists = setSource(lists, 'information-profile:assets', [house]);
    lists = setSource(lists, 'business:assets', [car]);
    lists = setSource(lists, 'information-profile:assets', [house, { ...house, id: 'h2' }]);
    expect(joined(lists).map((i) => `${i.source}/${i.id}`)).toEqual([
      'information-profile:assets/h',
      'information-profile:assets/h2',
      'business:assets/c',
    ]);
  });

  it('leaves the state unchanged when an equal list is published again', () => {
    const lists = setSource(new Map(), 'information-profile:assets', [house, car]);
    expect(setSource(lists, 'information-profile:assets', [{ ...house }, { ...car }])).toBe(lists);
    expect(setSource(lists, 'information-profile:assets', [house, { ...car, value: 12001 }])).not.toBe(lists);
    expect(setSource(lists, 'information-profile:assets', [house])).not.toBe(lists);
  });

  it('drops the manual source with its last item and appends it again at the end', () => {
    let lists = setSource(new Map(), 'information-profile:assets', [house]);
    lists = addManual(lists, 'manual:asset', { id: 'm1', category: 'Personal Property', name: 'Art', value: 900 });
    lists = setSource(lists, 'business:assets', [car]);
    lists = removeManual(lists, 'manual:asset', 'm1');
    expect(lists.has('manual:asset')).toBe(false);
    lists = addManual(lists, 'manual:asset', { category: 'Personal Property', name: 'Boat', value: 100 });
    const all = joined(lists);
    expect(all[all.length - 1]).toMatchObject({ name: 'Boat', source: 'manual:asset' });
    expect(all[all.length - 1].id).toMatch(/^[0-9a-z]+$/);
  });

  it('ignores the removal of an unknown id', () => {
    const lists = addManual(new Map(), 'manual:liability', { id: 'x', category: 'Other', name: 'Loan', value: 5 });
    expect(removeManual(lists, 'manual:liability', 'nope')).toBe(lists);
  });
});
