// The generic controls of a catalogue panel. Every control bears its profile
// key as its name, so the editor collects and fills it without knowing the
// panel.
import { createContext, useCallback, useContext, useEffect, useId, useState, type ComponentType, type ReactNode } from 'react';
import { Input, Label } from '@/components/ui/input';
import { cn } from '@/lib/utils';
import { DateSelect } from '../DateSelect';
import { FUTURE_YEARS } from '../../model/dateText';
import { useEditorSnapshot } from '../EditorSnapshot';
import { answerFromSnapshot, numberedLabel, radioShownAs, scopedKey, textFor } from '../../model/answers';
import { useChosenAnswer } from './itemChanges';
import { SeedFromSnapshotContext, useAnswer, useEditEvents, usePanelAnswers } from './panelState';
import type { CarrySpec, ControlSpec, UploadSpec } from '../../model/catalogue/types';

export interface UploadBoxProps {
  label: string;
  folder: string;
  documentKey: string;
  onUpload?(fileId: number): void;
}

/** The upload box component that the panels embed, supplied by the documents feature. */
export const UploadBoxContext = createContext<ComponentType<UploadBoxProps> | null>(null);

export interface Scope {
  /** The key prefix of the enclosing list item ("" at the top of the panel). */
  scope: string;
  /** The indices of the enclosing list items, outermost first. */
  indices: readonly number[];
  /** The number of the innermost enclosing list item, as its heading shows it. */
  number?: number;
}

export const SELECT_CLASS =
  'flex h-10 w-full rounded-md border bg-card px-3 py-2 text-sm focus-visible:outline-none focus-visible:ring-2 focus-visible:ring-ring';
const TEXTAREA_CLASS =
  'flex min-h-20 w-full rounded-md border bg-card px-3 py-2 text-sm placeholder:text-muted-foreground focus-visible:outline-none focus-visible:ring-2 focus-visible:ring-ring';

/** The value a plain control starts with: the snapshot's, read once when the control appears. */
function useInitialValue(key: string | undefined): string {
  const snapshot = useEditorSnapshot();
  const seeded = useContext(SeedFromSnapshotContext);
  const [initial] = useState(() => (key && seeded ? answerFromSnapshot(snapshot[key]) : ''));
  return initial;
}

function FieldFrame({
  spec,
  label,
  id,
  children,
  labelId,
}: {
  spec: ControlSpec;
  label: string | undefined;
  id: string;
  labelId?: string;
  children: ReactNode;
}) {
  const wide = spec.wide ?? spec.kind === 'textarea';
  return (
    <div className={cn('flex flex-col gap-2', wide && 'md:col-span-2')}>
      {label && (
        <Label htmlFor={spec.kind === 'date' ? undefined : id} id={labelId}>
          {label}
        </Label>
      )}
      {children}
      {spec.help && <p className="text-xs text-muted-foreground">{spec.help}</p>}
    </div>
  );
}

/**
 * Puts a new text field's first value in as its default value (the value
 * attribute). React's own defaultValue sets the value property as well, and
 * for each field so set the browser queues a selectionchange event that
 * React's document listener then handles: about 1,400 of them, a good part
 * of a second on a busy computer, when the editor opens a full profile. The
 * field shows and holds the same value either way, and React leaves a value
 * attribute alone that it did not set. (A text area keeps React's
 * defaultValue: React sets a text area's default anew at every render.)
 */
function useFirstValue(initial: string) {
  return useCallback(
    (element: HTMLInputElement | null) => {
      if (element && initial !== '') element.defaultValue = initial;
    },
    [initial],
  );
}

function PlainControl({ spec, name, id, scope }: { spec: ControlSpec; name: string | undefined; id: string; scope: Scope }) {
  const initial = useInitialValue(name);
  const firstValue = useFirstValue(initial);
  const { answers } = usePanelAnswers();
  const placeholder = 'placeholder' in spec ? textFor(spec.placeholder, answers, scope.scope) : undefined;
  const common = { id, name, placeholder, 'aria-label': name ? undefined : spec.label };
  if (spec.kind === 'textarea')
    return <textarea {...common} rows={spec.rows ?? 3} defaultValue={initial} className={TEXTAREA_CLASS} />;
  if (spec.kind === 'select') {
    return (
      <select {...common} defaultValue={initial} className={SELECT_CLASS}>
        {spec.prompt !== undefined && <option value="">{spec.prompt}</option>}
        {spec.options.map((option) => (
          <option key={option.value} value={option.value}>
            {option.label}
          </option>
        ))}
        {/* A stored value that no option offers stays as it is. */}
        {initial !== '' && !spec.options.some((option) => option.value === initial) && <option value={initial}>{initial}</option>}
      </select>
    );
  }
  if (spec.kind === 'text') {
    return <Input {...common} type={spec.inputType ?? 'text'} min={spec.min} max={spec.max} ref={firstValue} />;
  }
  return null;
}

function AnswerSelect({ spec, name, id }: { spec: Extract<ControlSpec, { kind: 'select' }>; name: string; id: string }) {
  const [stored] = useAnswer(name, { kind: 'answer' });
  const { choose: setAnswer, shown: answer, waiting } = useChosenAnswer(name, stored);
  const ref = useEditEvents<HTMLSelectElement>((event) => {
    const select = event.currentTarget as HTMLSelectElement;
    // A written value that no option offers leaves the answer as it is.
    if (select.selectedIndex >= 0) setAnswer(select.value);
  });
  const known = spec.options.some((option) => option.value === answer) || answer === '';
  return (
    <select
      ref={ref}
      id={id}
      name={name}
      value={answer}
      aria-busy={waiting || undefined}
      onChange={(event) => setAnswer(event.target.value)}
      className={SELECT_CLASS}
    >
      <option value="">{spec.prompt ?? ''}</option>
      {spec.options.map((option) => (
        <option key={option.value} value={option.value}>
          {option.label}
        </option>
      ))}
      {!known && <option value={answer}>{answer}</option>}
    </select>
  );
}

function RadioGroup({ spec, name }: { spec: Extract<ControlSpec, { kind: 'radio' }>; name: string | undefined }) {
  const legendId = useId();
  const helpId = useId();
  const held = spec.answer !== false && name !== undefined;
  const initial = useInitialValue(name);
  const [stored] = useAnswer(name ?? '', { kind: 'answer' });
  // An answer that hides a list whose items hold documents empties it as a
  // change of its own: the group shows the choice, and waits, until it is done.
  const { choose: setAnswer, shown: answer, waiting } = useChosenAnswer(name ?? '', stored);
  const { setCarried } = usePanelAnswers();
  const shownAs = radioShownAs(answer, spec.accepts);
  // A stored answer that no button offers is carried as it is, in a hidden
  // input of the group's name ahead of the buttons, until the person picks.
  const carried = held && stored !== '' && !spec.options.some((option) => option.value === radioShownAs(stored, spec.accepts));
  useEffect(() => {
    if (!held || name === undefined) return;
    setCarried(name, carried);
  }, [held, name, carried, setCarried]);
  useEffect(() => {
    if (!held || name === undefined) return;
    return () => setCarried(name, false);
  }, [held, name, setCarried]);
  const ref = useEditEvents<HTMLFieldSetElement>((event) => {
    const target = event.target;
    if (held && target instanceof HTMLInputElement && target.type === 'radio' && target.name === name && target.checked) {
      setAnswer(target.value);
    }
  });
  return (
    <fieldset
      ref={ref}
      aria-labelledby={spec.label ? legendId : undefined}
      aria-describedby={spec.help ? helpId : undefined}
      aria-busy={waiting || undefined}
      className={cn('flex flex-col gap-2', spec.wide !== false && 'md:col-span-2')}
    >
      {spec.label && (
        <legend id={legendId} className="mb-2 text-sm font-medium">
          {spec.label}
        </legend>
      )}
      {spec.help && (
        <p id={helpId} className="text-xs text-muted-foreground">
          {spec.help}
        </p>
      )}
      {carried && <input key={stored} type="hidden" name={name} defaultValue={stored} />}
      <div className="flex flex-wrap gap-x-6 gap-y-2">
        {spec.options.map((option) => (
          <label key={option.value} className="flex items-center gap-2 text-sm">
            {held ? (
              <input
                type="radio"
                name={name}
                // The stored form of an accepted answer ("Yes") stays until the person picks.
                value={shownAs === option.value ? answer : option.value}
                checked={shownAs === option.value}
                onChange={() => setAnswer(option.value)}
              />
            ) : (
              <input type="radio" name={name} value={option.value} defaultChecked={initial === option.value} />
            )}
            {option.label}
          </label>
        ))}
      </div>
    </fieldset>
  );
}

function DateField({ spec, name, labelId }: { spec: Extract<ControlSpec, { kind: 'date' }>; name: string; labelId: string }) {
  const initial = useInitialValue(name);
  const [maxYear] = useState(() => new Date().getFullYear() + (spec.future ? FUTURE_YEARS : 0));
  return <DateSelect name={name} defaultValue={initial} maxYear={maxYear} aria-labelledby={spec.label ? labelId : undefined} />;
}

export function ControlView({ spec, scope }: { spec: ControlSpec; scope: Scope }) {
  const id = useId();
  const labelId = useId();
  const name = spec.key === undefined ? undefined : spec.sharedKey ? spec.key : scopedKey(scope.scope, spec.key);
  const label = spec.label === undefined ? undefined : numberedLabel(spec.label, scope.number);
  if (spec.kind === 'radio') return <RadioGroup spec={spec} name={name} />;
  let control: ReactNode;
  if (spec.kind === 'date' && name) control = <DateField spec={spec} name={name} labelId={labelId} />;
  else if (spec.kind === 'select' && spec.answer && name) control = <AnswerSelect spec={spec} name={name} id={id} />;
  else control = <PlainControl spec={spec} name={name} id={id} scope={scope} />;
  return (
    <FieldFrame spec={spec} label={label} id={id} labelId={labelId}>
      {control}
    </FieldFrame>
  );
}

/**
 * An upload box: the documents feature's component when it is supplied; the
 * box stores nothing in the profile, so without it nothing is rendered.
 */
export function UploadView({ spec, scope }: { spec: UploadSpec; scope: Scope }) {
  const UploadBox = useContext(UploadBoxContext);
  if (!UploadBox) return null;
  const documentKey = typeof spec.documentKey === 'function' ? spec.documentKey(scope.indices) : spec.documentKey;
  return (
    <div className="md:col-span-2">
      {/* eslint-disable-next-line react-hooks/static-components -- the documents feature's component, handed down by context: the same one on every render */}
      <UploadBox label={spec.label} folder={spec.folder} documentKey={documentKey} />
    </div>
  );
}

/**
 * The snapshot's keys that begin with the prefix, each in a hidden input of
 * its own name, so that every save stores them again as they are.
 */
export function CarryView({ spec }: { spec: CarrySpec }) {
  const snapshot = useEditorSnapshot();
  const carried = Object.entries(snapshot).filter(([key]) => key.startsWith(spec.prefix));
  // A value that is not text (none of the carried kind is) is kept as its text.
  return carried.map(([key, value]) => (
    <input key={key} type="hidden" name={key} defaultValue={value === null || value === undefined ? '' : String(value)} />
  ));
}
