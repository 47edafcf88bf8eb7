import { describe, expect, it } from 'vitest';
import { answerFromSnapshot, countChoices, countFromSnapshot, isShown, removeListItem } from './answers';

describe('panel answers', () => {
  it('take text from the snapshot and nothing else', () => {
    expect(answerFromSnapshot('yes')).toBe('yes');
    expect(answerFromSnapshot(5)).toBe('');
    expect(answerFromSnapshot(undefined)).toBe('');
  });

  it.each([
    ['"3"', '3', 'current', '1', '3'],
    ['absent, keeping the current count', undefined, 'current', '2', '2'],
    ['absent, with a fixed fallback', undefined, 1, '4', '1'],
    ['not a number', 'x', 0, '3', '0'],
    ['negative', '-2', 0, '3', '0'],
  ] as const)('read a count that is %s', (_case, value, fallback, current, expected) => {
    expect(countFromSnapshot(value, fallback, current)).toBe(expected);
  });

  it('show a group while every condition holds', () => {
    const answers = { will: 'yes', 'list.1.kind': 'car' };
    expect(isShown(undefined, answers, '')).toBe(true);
    expect(isShown([{ key: 'will', is: ['yes'] }], answers, '')).toBe(true);
    expect(isShown([{ key: 'will', is: ['no'] }], answers, '')).toBe(false);
    expect(isShown([{ key: 'missing', is: [''] }], answers, '')).toBe(true);
    expect(isShown([{ key: 'kind', is: ['car'], local: true }], answers, 'list.1')).toBe(true);
  });

  it('move the answers of later items down when an item is removed', () => {
    const answers = {
      'list.0.a': 'zero',
      'list.1.a': 'one',
      'list.2.a': 'two',
      'list.2.sub.0.b': 'deep',
      'list.count': '3',
      'other.1.a': 'kept',
    };
    expect(removeListItem(answers, 'list', 1)).toEqual({
      'list.0.a': 'zero',
      'list.1.a': 'two',
      'list.1.sub.0.b': 'deep',
      'list.count': '3',
      'other.1.a': 'kept',
    });
  });

  it('offer a count outside the standard choices as a choice of its own', () => {
    expect(countChoices(['0', '1', '2'], '1')).toEqual(['0', '1', '2']);
    expect(countChoices(['0', '1', '2'], '7')).toEqual(['0', '1', '2', '7']);
  });
});
