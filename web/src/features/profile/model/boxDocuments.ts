// Upload boxes inside list items are keyed by the item's position
// ("real-estate-0-documents"). When items are removed, or dropped by a lower
// count, the stored documents must follow their item: those of the items
// behind move to their new position's key, and those of a removed item get
// a name that no box shows.
import { createContext } from 'react';
import type { ListSpec, ElementSpec, UploadSpec } from './catalogue/types';

/**
 * The documents of one box key that change name: those under `from` go
 * under `to`, or, when the item is gone (`to` is null), under
 * `removedName`, which matches no box key.
 */
export interface BoxDocumentMove {
  folder: string;
  from: string;
  to: string | null;
  removedName: string;
}

/**
 * Renames the stored documents of the moves, all in one step; rejects
 * (renaming nothing) when that cannot be done. Supplied by the documents
 * feature; without it the forms show no upload boxes and nothing moves.
 */
export type MoveBoxDocuments = (moves: readonly BoxDocumentMove[]) => Promise<void>;

export const BoxDocumentsContext = createContext<MoveBoxDocuments | null>(null);

/** The upload boxes of a list item that are keyed by its position (not those of lists inside it). */
function positionalUploads(elements: readonly ElementSpec[]): UploadSpec[] {
  return elements.flatMap((element): UploadSpec[] => {
    if (element.kind === 'block' || element.kind === 'group') return positionalUploads(element.children);
    if (element.kind === 'upload' && typeof element.documentKey === 'function') return [element];
    return [];
  });
}

/**
 * The moves for a change of the list's `length` items in which item i
 * becomes `newIndexOf(i)`, or goes (null). `outer` are the indices of the
 * items the list stands in.
 */
export function boxDocumentMoves(
  spec: ListSpec,
  outer: readonly number[],
  length: number,
  newIndexOf: (index: number) => number | null,
): BoxDocumentMove[] {
  const uploads = positionalUploads(spec.item);
  const moves: BoxDocumentMove[] = [];
  for (let index = 0; index < length; index += 1) {
    const next = newIndexOf(index);
    if (next === index) continue;
    for (const upload of uploads) {
      const key = upload.documentKey as (indices: readonly number[]) => string;
      moves.push({
        folder: upload.folder,
        from: key([...outer, index]),
        to: next === null ? null : key([...outer, next]),
        removedName: `${upload.label} (removed item ${index + 1})`,
      });
    }
  }
  return moves;
}

/** Item `removed` taken out: the items behind it move up one. */
export const afterRemoving =
  (removed: number) =>
  (index: number): number | null =>
    index === removed ? null : index > removed ? index - 1 : index;

/** The list cut to `length` items. */
export const afterCutting =
  (length: number) =>
  (index: number): number | null =>
    index < length ? index : null;
