// Upload boxes inside list items are keyed by the item's position
// ("real-estate-0-documents"). When items are removed, dropped by a lower
// count or emptied by an answer that hides their list, the stored documents
// must follow their item: those of the items behind move to their new
// position's key, and those of a removed item get a name that no box shows
// (they stay in the documents view, and are deleted only by the person).
import { createContext } from 'react';
import type { NewIndexOf } from './answers';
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

/** Gives the renamed documents their names back, all in one step; rejects when that cannot be done. */
export type UndoBoxDocumentMoves = () => Promise<void>;

/**
 * Renames the stored documents of the moves, all in one step, and answers
 * how to undo that; rejects (renaming nothing) when it cannot be done.
 * Supplied by the documents feature; without it the forms show no upload
 * boxes and nothing moves.
 */
export type MoveBoxDocuments = (moves: readonly BoxDocumentMove[]) => Promise<UndoBoxDocumentMoves>;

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
export function boxDocumentMoves(spec: ListSpec, outer: readonly number[], length: number, newIndexOf: NewIndexOf): BoxDocumentMove[] {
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

/** Whether the list's items hold upload boxes keyed by their position. */
export function holdsBoxDocuments(spec: ListSpec): boolean {
  return positionalUploads(spec.item).length > 0;
}
