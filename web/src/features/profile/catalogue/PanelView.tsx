// The generic components that render a catalogue panel. Every control bears
// its profile key as its name, so the editor collects and fills it without
// knowing the panel.
import { createContext, useContext, useId, useRef, useState, type ComponentType, type ReactNode } from 'react';
import { Button } from '@/components/ui/button';
import { Input, Label } from '@/components/ui/input';
import { cn } from '@/lib/utils';
import { DateSelect } from '../controls/DateSelect';
import { useEditorEvents, useEditorSnapshot } from '../EditorSnapshot';
import { parseCount } from '../parseCount';
import { answerFromSnapshot, countChoices, isShown, scopedKey } from './answers';
import { PanelAnswersProvider, SeedFromSnapshotContext, useAnswer, useEditEvents, usePanelAnswers } from './panelState';
import type { BlockSpec, ControlSpec, CountListSpec, ElementSpec, PanelSpec, UploadSpec } from './types';

export interface UploadBoxProps {
  label: string;
  folder: string;
  documentKey: string;
  onUpload?(fileId: number): void;
}

/** The upload box component that the panels embed, supplied by the documents feature. */
export const UploadBoxContext = createContext<ComponentType<UploadBoxProps> | null>(null);

interface Scope {
  /** The key prefix of the enclosing list item ("" at the top of the panel). */
  scope: string;
  /** The indices of the enclosing list items, outermost first. */
  indices: readonly number[];
}

const SELECT_CLASS =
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

function FieldFrame({ spec, id, children, labelId }: { spec: ControlSpec; id: string; labelId?: string; children: ReactNode }) {
  const wide = spec.wide ?? spec.kind === 'textarea';
  return (
    <div className={cn('flex flex-col gap-2', wide && 'md:col-span-2')}>
      {spec.label && spec.kind !== 'radio' && (
        <Label htmlFor={spec.kind === 'date' ? undefined : id} id={labelId}>
          {spec.label}
        </Label>
      )}
      {children}
      {spec.help && <p className="text-xs text-muted-foreground">{spec.help}</p>}
    </div>
  );
}

function PlainControl({ spec, name, id }: { spec: ControlSpec; name: string | undefined; id: string }) {
  const initial = useInitialValue(name);
  const common = { id, name, placeholder: 'placeholder' in spec ? spec.placeholder : undefined, 'aria-label': name ? undefined : spec.label };
  if (spec.kind === 'textarea') return <textarea {...common} rows={spec.rows ?? 3} defaultValue={initial} className={TEXTAREA_CLASS} />;
  if (spec.kind === 'select') {
    return (
      <select {...common} defaultValue={initial} className={SELECT_CLASS}>
        {spec.prompt !== undefined && <option value="">{spec.prompt}</option>}
        {spec.options.map((option) => (
          <option key={option.value} value={option.value}>
            {option.label}
          </option>
        ))}
      </select>
    );
  }
  if (spec.kind === 'text') {
    return <Input {...common} type={spec.inputType ?? 'text'} min={spec.min} max={spec.max} defaultValue={initial} />;
  }
  return null;
}

function AnswerSelect({ spec, name, id }: { spec: Extract<ControlSpec, { kind: 'select' }>; name: string; id: string }) {
  const [answer, setAnswer] = useAnswer(name, { kind: 'answer' });
  const ref = useEditEvents<HTMLSelectElement>((event) => {
    const select = event.currentTarget as HTMLSelectElement;
    // A written value that no option offers leaves the answer as it is.
    if (select.selectedIndex >= 0) setAnswer(select.value);
  });
  const known = spec.options.some((option) => option.value === answer) || answer === '';
  return (
    <select ref={ref} id={id} name={name} value={answer} onChange={(event) => setAnswer(event.target.value)} className={SELECT_CLASS}>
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
  const held = spec.answer !== false && name !== undefined;
  const initial = useInitialValue(name);
  const [answer, setAnswer] = useAnswer(name ?? '', { kind: 'answer' });
  const ref = useEditEvents<HTMLFieldSetElement>((event) => {
    const target = event.target;
    if (held && target instanceof HTMLInputElement && target.type === 'radio' && target.name === name && target.checked) {
      setAnswer(target.value);
    }
  });
  return (
    <fieldset ref={ref} aria-labelledby={spec.label ? legendId : undefined} className={cn('flex flex-col gap-2', spec.wide !== false && 'md:col-span-2')}>
      {spec.label && (
        <legend id={legendId} className="mb-2 text-sm font-medium">
          {spec.label}
        </legend>
      )}
      <div className="flex flex-wrap gap-x-6 gap-y-2">
        {spec.options.map((option) => (
          <label key={option.value} className="flex items-center gap-2 text-sm">
            {held ? (
              <input type="radio" name={name} value={option.value} checked={answer === option.value} onChange={() => setAnswer(option.value)} />
            ) : (
              <input type="radio" name={name} value={option.value} defaultChecked={initial === option.value} />
            )}
            {option.label}
          </label>
        ))}
      </div>
      {spec.help && <p className="text-xs text-muted-foreground">{spec.help}</p>}
    </fieldset>
  );
}

function DateField({ spec, name, labelId }: { spec: ControlSpec; name: string; labelId: string }) {
  const initial = useInitialValue(name);
  return <DateSelect name={name} defaultValue={initial} aria-labelledby={spec.label ? labelId : undefined} />;
}

function ControlView({ spec, scope }: { spec: ControlSpec; scope: Scope }) {
  const id = useId();
  const labelId = useId();
  const name = spec.key === undefined ? undefined : scopedKey(scope.scope, spec.key);
  if (spec.kind === 'radio') return <RadioGroup spec={spec} name={name} />;
  let control: ReactNode;
  if (spec.kind === 'date' && name) control = <DateField spec={spec} name={name} labelId={labelId} />;
  else if (spec.kind === 'select' && spec.answer && name) control = <AnswerSelect spec={spec} name={name} id={id} />;
  else control = <PlainControl spec={spec} name={name} id={id} />;
  return (
    <FieldFrame spec={spec} id={id} labelId={labelId}>
      {control}
    </FieldFrame>
  );
}

function UploadView({ spec, scope }: { spec: UploadSpec; scope: Scope }) {
  const UploadBox = useContext(UploadBoxContext);
  if (!UploadBox) return null;
  const documentKey = typeof spec.documentKey === 'function' ? spec.documentKey(scope.indices) : spec.documentKey;
  return (
    <div className="md:col-span-2">
      <UploadBox label={spec.label} folder={spec.folder} documentKey={documentKey} />
    </div>
  );
}

function BlockView({ spec, scope }: { spec: BlockSpec; scope: Scope }) {
  return (
    <section data-tour={spec.tour} className="flex flex-col gap-4 rounded-xl border bg-card p-5 md:col-span-2">
      {(spec.title || spec.text) && (
        <header className="flex flex-col gap-1">
          {spec.title && <h3 className="text-lg font-semibold">{spec.title}</h3>}
          {spec.text && <p className="text-sm text-muted-foreground">{spec.text}</p>}
        </header>
      )}
      <div className="grid grid-cols-1 gap-4 md:grid-cols-2">
        <Elements elements={spec.children} scope={scope} />
      </div>
    </section>
  );
}

let nextItemId = 0;

interface ListItem {
  id: string;
  /** Whether its controls start with the snapshot's values (false for an item a person added). */
  seeded: boolean;
}

/**
 * Stable identities for the items of a list, so that an item keeps its
 * controls when one before it is removed. Items padded on after a person
 * raised the count start empty.
 */
function useListItems(count: number, grownByPerson: { current: boolean }): ListItem[] {
  const items = useRef<ListItem[]>([]);
  if (items.current.length < count) {
    const seeded = !grownByPerson.current;
    while (items.current.length < count) items.current.push({ id: `item-${(nextItemId += 1)}`, seeded });
  }
  if (items.current.length > count) items.current.length = count;
  grownByPerson.current = false;
  return items.current;
}

function CountListView({ spec, scope }: { spec: CountListSpec; scope: Scope }) {
  const id = useId();
  const path = scopedKey(scope.scope, spec.path);
  const countKey = scopedKey(scope.scope, spec.countKey);
  const [countText, setCount] = useAnswer(countKey, { kind: 'count', fallback: spec.countFallback });
  const { removeItem } = usePanelAnswers();
  const events = useEditorEvents();
  const count = Math.max(0, parseCount(countText, 0));
  const grownByPerson = useRef(false);
  const items = useListItems(count, grownByPerson);
  const shownCount = String(count);

  const choose = (value: string) => {
    if (!events.isHydrating() && parseCount(value, 0) > count) grownByPerson.current = true;
    setCount(value);
  };
  const ref = useEditEvents<HTMLSelectElement>((event) => {
    const select = event.currentTarget as HTMLSelectElement;
    if (select.selectedIndex >= 0) choose(select.value);
  });

  const remove = (index: number) => {
    items.splice(index, 1);
    removeItem(path, index);
    setCount(String(count - 1));
    events.markEdited();
  };

  const add = () => {
    grownByPerson.current = true;
    setCount(String(count + 1));
    events.markEdited();
  };

  return (
    <div className="flex flex-col gap-4 md:col-span-2">
      <div className="flex flex-col gap-2">
        <Label htmlFor={id}>{spec.countLabel}</Label>
        <select
          ref={ref}
          id={id}
          name={countKey}
          value={shownCount}
          onChange={(event) => choose(event.target.value)}
          className={cn(SELECT_CLASS, 'md:w-1/2')}
        >
          {countChoices(spec.countOptions, shownCount).map((choice) => (
            <option key={choice} value={choice}>
              {choice}
            </option>
          ))}
        </select>
      </div>
      {items.map((item, index) => (
        <section key={item.id} className="flex flex-col gap-4 rounded-lg border border-dashed p-4" aria-label={`${spec.itemTitle}${index + 1}`}>
          <header className="flex items-center justify-between gap-2">
            <h4 className="font-medium">
              {spec.itemTitle}
              {index + 1}
            </h4>
            {spec.removeLabel && (
              <Button variant="ghost" size="sm" onClick={() => remove(index)}>
                {spec.removeLabel}
              </Button>
            )}
          </header>
          <div className="grid grid-cols-1 gap-4 md:grid-cols-2">
            <SeedFromSnapshotContext.Provider value={item.seeded}>
              <Elements elements={spec.item} scope={{ scope: `${path}.${index}`, indices: [...scope.indices, index] }} />
            </SeedFromSnapshotContext.Provider>
          </div>
        </section>
      ))}
      {spec.addLabel && count > 0 && (
        <Button variant="outline" className="self-start" onClick={add}>
          {spec.addLabel}
        </Button>
      )}
    </div>
  );
}

function ElementView({ spec, scope }: { spec: ElementSpec; scope: Scope }) {
  const { answers } = usePanelAnswers();
  if (!isShown(spec.when, answers, scope.scope)) return null;
  switch (spec.kind) {
    case 'block':
      return <BlockView spec={spec} scope={scope} />;
    case 'note':
      return <p className="text-sm text-muted-foreground md:col-span-2">{spec.text}</p>;
    case 'upload':
      return <UploadView spec={spec} scope={scope} />;
    case 'list':
      return <CountListView spec={spec} scope={scope} />;
    default:
      return <ControlView spec={spec} scope={scope} />;
  }
}

function Elements({ elements, scope }: { elements: readonly ElementSpec[]; scope: Scope }) {
  return (
    <>
      {elements.map((element, index) => (
        <ElementView key={index} spec={element} scope={scope} />
      ))}
    </>
  );
}

/** A catalogue panel: its heading, its text and its elements. */
export function PanelView({ spec }: { spec: PanelSpec }) {
  return (
    <PanelAnswersProvider>
      <div className="flex flex-col gap-6">
        <header className="flex flex-col gap-1">
          <h2 className="text-2xl font-semibold">{spec.title}</h2>
          {spec.text && <p className="text-sm text-muted-foreground">{spec.text}</p>}
        </header>
        <div className="grid grid-cols-1 gap-6 md:grid-cols-2">
          <Elements elements={spec.elements} scope={{ scope: '', indices: [] }} />
        </div>
      </div>
    </PanelAnswersProvider>
  );
}
