import { describe, expect, it } from 'vitest';
import { detailsKey, joinDetails, parseDetails, withDetails } from './itemDetails';

describe('the detail screens record', () => {
  it('keys an item by source, id and name, so a profile entry that moves into a deleted one place gets none of its fields', () => {
    const first = { source: 'information-profile:assets', id: 'vehicle-0', name: 'Ute' };
    expect(detailsKey(first)).not.toBe(detailsKey({ ...first, name: 'Sedan' }));
    expect(detailsKey(first)).not.toBe(detailsKey({ ...first, source: 'business:assets' }));
  });

  it('keeps filled fields only and forgets an item without any', () => {
    let record = withDetails({}, 'k', { lender: 'ANZ', notes: '  ' });
    expect(record).toEqual({ k: { lender: 'ANZ' } });
    record = withDetails(record, 'k', { lender: '' });
    expect(record).toEqual({});
  });

  it.each([
    [null, { ok: true, record: {} }],
    ['{"k":{"lender":"ANZ","count":3},"bad":[1]}', { ok: true, record: { k: { lender: 'ANZ' } } }],
    ['not json', { ok: false, error: 'The saved details are not valid JSON' }],
    ['[1,2]', { ok: false, error: 'The saved details are not a JSON object' }],
  ])('reads %s', (text, expected) => {
    expect(parseDetails(text)).toEqual(expected);
  });

  it.each([
    ['adds the items only the old record has; the kept fields win', '{"a":{"lender":"new"}}', '{"a":{"lender":"old"},"b":{"notes":"n"}}', '{"a":{"lender":"new"},"b":{"notes":"n"}}'],
    ['answers the kept text itself when nothing is added', '{"a":{"lender":"new"}}', '{"a":{"lender":"old"}}', '{"a":{"lender":"new"}}'],
    ['cannot join an unreadable old record', '{}', 'not json', null],
    ['cannot join an unreadable kept record', '[1]', '{}', null],
  ])('joins a record left in local storage: %s', (_, kept, left, expected) => {
    expect(joinDetails(kept, left)).toBe(expected);
  });
});
