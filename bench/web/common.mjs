// What the browser benchmarks share: a profile that fills every field of
// every panel, filled as a person would through the editor, and the medians
// and report lines they print.
import assert from 'node:assert/strict';
import { fillControls, leaveEditor, openEditor, storedProfile, storeText, waitForStored } from '../../tests/e2e/support/editor.mjs';

/**
 * Starting from an empty stored profile, opens the editor and fills every
 * field of every panel as a person would: every count at 5, every answer
 * that shows a group, 5 items in every list without a count, then a value
 * in every control; answers the stored profile once the autosave has stored
 * all of it, with the editor closed.
 */
export async function fillWholeProfile(page) {
  await storeText('{}');
  await openEditor(page);
  await fillControls(page.getByTestId('profile-form'), {
    count: 5,
    showing: { 'finalWishes.bodyDispositionPreference': 'burial', 'finalWishes.flowersAndDonations': 'both' },
    // The lists without a count: advisers start with one, real estate with one once answered.
    adds: { '+ Add Another Advisor': 4, 'Add Message': 5, 'Add Another Property': 4, '+ Add Account': 5, '+ Add Asset': 5, '+ Add Liability': 5 },
  });
  // The values are saved 500 ms after the last of them; filling ~1,800 fields takes a while on a busy machine.
  await waitForStored(
    (profile) =>
      profile['estatePlanning.trusts.4.liabilities.4.value'] === '125000' &&
      profile['finalWishes.familyHeirloomsAndMementos'] === 'finalWishes.familyHeirloomsAndMementos text',
    'held every field',
    60_000,
  );
  await leaveEditor(page);
  const stored = await storedProfile();
  const keys = Object.keys(stored).filter((key) => !key.startsWith('_'));
  const lists = ['personal.emergency', 'assets.bank', 'advisors', 'finalWishes.messages', 'estatePlanning.trusts', 'healthcare.medications'];
  for (const list of lists) assert.ok(keys.some((key) => key.startsWith(`${list}.4.`)), `${list} holds 5 items`);
  return stored;
}

export function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

export const ms = (value) => `${value.toFixed(1)} ms`;

/** One figure beside its floor: the medians, their ratio, and the minimums. */
export function report(name, figures, floors) {
  const figure = median(figures);
  const floor = median(floors);
  return `${name.padEnd(40)} median ${ms(figure).padStart(10)}   floor ${ms(floor).padStart(9)}   ratio ${(figure / floor).toFixed(2)}   (min ${ms(Math.min(...figures))}, floor min ${ms(Math.min(...floors))}, n=${figures.length})`;
}
