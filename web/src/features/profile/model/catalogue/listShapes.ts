// The shape most lists of the catalogue share: a count of 0 to 5 stored
// under "<list>.count", a "Remove" button on each item and an add button
// after the last one.
import { COUNTS_0_TO_5, type CountListSpec, type ElementSpec } from './types';

export function countList(
  path: string,
  countLabel: string,
  itemTitle: string,
  addLabel: string,
  item: readonly ElementSpec[],
  countFallback: CountListSpec['countFallback'] = 'current',
): CountListSpec {
  return {
    kind: 'list',
    path,
    countKey: `${path}.count`,
    countLabel,
    countOptions: COUNTS_0_TO_5,
    countFallback,
    itemTitle,
    removeLabel: 'Remove',
    addLabel,
    item,
  };
}
