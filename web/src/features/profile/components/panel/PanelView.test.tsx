import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { EditorEventsProvider, NO_EDITOR_EVENTS, EditorSnapshotProvider } from '../EditorSnapshot';
import { collectProfile } from '../../model/formControls';
import { PanelView } from './PanelView';
import { COUNTS_0_TO_5, YES_NO, type PanelSpec } from '../../model/catalogue/types';

// A panel written for this test: a count list with remove and add buttons,
// a text field and a radio answer in each item, and a group shown by an answer.
const PANEL: PanelSpec = {
  view: 'healthcare',
  title: 'Healthcare',
  elements: [
    { kind: 'radio', key: 'healthcare.hasDoctor', label: 'Do you have a doctor?', options: YES_NO },
    { kind: 'text', key: 'healthcare.doctorName', label: 'Doctor Name', when: [{ key: 'healthcare.hasDoctor', is: ['yes'] }] },
    {
      kind: 'list',
      path: 'healthcare.medications',
      countKey: 'healthcare.medications.count',
      countLabel: 'How many medications do you take regularly?',
      countOptions: COUNTS_0_TO_5,
      countFallback: 0,
      itemTitle: 'Medication ',
      removeLabel: 'Remove',
      addLabel: 'Add Another Medication',
      item: [
        { kind: 'text', key: 'medicationName', label: 'Medication Name' },
        { kind: 'radio', key: 'currentMedication', label: 'Current Medication', options: YES_NO },
        { kind: 'text', key: 'note', label: 'Current note', when: [{ key: 'currentMedication', is: ['yes'], local: true }] },
      ],
    },
  ],
};

function renderPanel(snapshot: Record<string, unknown>) {
  const markEdited = vi.fn();
  const view = render(
    <EditorSnapshotProvider value={snapshot}>
      <EditorEventsProvider value={{ ...NO_EDITOR_EVENTS, markEdited }}>
        <PanelView spec={PANEL} />
      </EditorEventsProvider>
    </EditorSnapshotProvider>,
  );
  return { container: view.container, markEdited };
}

afterEach(cleanup);

describe('PanelView', () => {
  it('takes answers, counts and list items from the snapshot', () => {
    const { container } = renderPanel({
      'healthcare.hasDoctor': 'yes',
      'healthcare.doctorName': 'Dr Who',
      'healthcare.medications.count': '2',
      'healthcare.medications.1.medicationName': 'Aspirin',
      'healthcare.medications.1.currentMedication': 'yes',
    });
    expect(screen.getAllByRole('region', { name: /^Medication \d$/ })).toHaveLength(2);
    expect(collectProfile(container)).toEqual({
      'healthcare.hasDoctor': 'yes',
      'healthcare.doctorName': 'Dr Who',
      'healthcare.medications.count': '2',
      'healthcare.medications.0.medicationName': '',
      'healthcare.medications.1.medicationName': 'Aspirin',
      'healthcare.medications.1.currentMedication': 'yes',
      'healthcare.medications.1.note': '',
    });
  });

  it('shows an element whose answer stands after it in the panel, once the panel has rendered', () => {
    const spec: PanelSpec = {
      view: 'healthcare',
      title: 'Healthcare',
      elements: [
        { kind: 'text', key: 'healthcare.doctorName', label: 'Doctor Name', when: [{ key: 'healthcare.hasDoctor', is: ['yes'] }] },
        { kind: 'radio', key: 'healthcare.hasDoctor', label: 'Do you have a doctor?', options: YES_NO },
      ],
    };
    const view = render(
      <EditorSnapshotProvider value={{ 'healthcare.hasDoctor': 'yes', 'healthcare.doctorName': 'Dr Who' }}>
        <PanelView spec={spec} />
      </EditorSnapshotProvider>,
    );
    expect(collectProfile(view.container)).toEqual({ 'healthcare.doctorName': 'Dr Who', 'healthcare.hasDoctor': 'yes' });
  });

  it('keeps the stored text of its fields when they render again', () => {
    const byKind = { answer: 'healthcare.kind', byValue: { gp: 'Your GP' }, otherwise: 'Your doctor' };
    const spec: PanelSpec = {
      view: 'healthcare',
      title: 'Healthcare',
      elements: [
        { kind: 'select', key: 'healthcare.kind', label: 'Kind', answer: true, options: [{ value: 'gp', label: 'GP' }] },
        { kind: 'text', key: 'healthcare.doctorName', label: 'Doctor Name', placeholder: byKind },
        { kind: 'textarea', key: 'healthcare.notes', label: 'Notes', placeholder: byKind },
      ],
    };
    const view = render(
      <EditorSnapshotProvider value={{ 'healthcare.doctorName': 'Dr Who', 'healthcare.notes': 'Tuesdays' }}>
        <PanelView spec={spec} />
      </EditorSnapshotProvider>,
    );
    // The answer changes the fields' placeholders, so both render again.
    fireEvent.change(screen.getByLabelText('Kind'), { target: { value: 'gp' } });
    expect(screen.getByLabelText('Doctor Name').getAttribute('placeholder')).toBe('Your GP');
    expect(collectProfile(view.container)).toEqual({ 'healthcare.kind': 'gp', 'healthcare.doctorName': 'Dr Who', 'healthcare.notes': 'Tuesdays' });
  });

  it('hides a group when its answer changes, so its keys leave the profile', () => {
    const { container } = renderPanel({ 'healthcare.hasDoctor': 'yes', 'healthcare.doctorName': 'Dr Who' });
    fireEvent.click(screen.getAllByRole('radio', { name: 'No' })[0]);
    expect(collectProfile(container)).toEqual({ 'healthcare.hasDoctor': 'no', 'healthcare.medications.count': '0' });
  });

  it('follows the events the editor fires when it writes a loaded answer', () => {
    const { container } = renderPanel({});
    const yes = container.querySelector('input[name="healthcare.hasDoctor"][value="yes"]') as HTMLInputElement;
    yes.checked = true;
    fireEvent.change(yes);
    expect(screen.getByLabelText('Doctor Name')).toBeTruthy();
  });

  it('moves the items behind a removed one down an index and reports the edit', () => {
    const { container, markEdited } = renderPanel({
      'healthcare.medications.count': '3',
      'healthcare.medications.0.medicationName': 'First',
      'healthcare.medications.1.medicationName': 'Second',
      'healthcare.medications.2.medicationName': 'Third',
      'healthcare.medications.2.currentMedication': 'yes',
    });
    const typed = container.querySelector('[name="healthcare.medications.1.medicationName"]') as HTMLInputElement;
    fireEvent.input(typed, { target: { value: 'Second, typed' } });
    fireEvent.click(screen.getByRole('button', { name: 'Remove Medication 1' }));
    expect(markEdited).toHaveBeenCalledTimes(1);
    expect(collectProfile(container)).toEqual({
      'healthcare.medications.count': '2',
      'healthcare.medications.0.medicationName': 'Second, typed',
      'healthcare.medications.1.medicationName': 'Third',
      'healthcare.medications.1.currentMedication': 'yes',
      'healthcare.medications.1.note': '',
    });

    // New items start empty, although the snapshot still holds the removed item's values.
    fireEvent.click(screen.getByRole('button', { name: 'Add Another Medication' }));
    expect(markEdited).toHaveBeenCalledTimes(2);
    const select = screen.getByLabelText('How many medications do you take regularly?');
    fireEvent.change(select, { target: { value: '4' } });
    const profile = collectProfile(container);
    expect(profile).toMatchObject({
      'healthcare.medications.count': '4',
      'healthcare.medications.2.medicationName': '',
      'healthcare.medications.3.medicationName': '',
    });
    expect(profile['healthcare.medications.2.currentMedication']).toBeUndefined();
  });
});
