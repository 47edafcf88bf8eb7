// A list of item cards grouped by one of their fields (the business assets
// and liabilities): the items live in the list's own state, read from the
// snapshot at every index that holds a key, so a card keeps its controls
// and its values when a change of its group moves it on the page.
import { DollarSign, Plus, Trash2 } from 'lucide-react';
import { useEffect, useId, useRef, useState } from 'react';
import { toast } from 'sonner';
import { Button } from '@/components/ui/button';
import { Input, Label } from '@/components/ui/input';
import { businessShare, ownershipText, readStoredItems, shareText } from '@/features/profile-data';
import { cn } from '@/lib/utils';
import { PickList } from '../PickList';
import { useEditorEvents, useEditorSnapshot } from '../EditorSnapshot';
import { scopedKey } from '../../model/answers';
import type { Scope } from './controls';
import { Heading, Subheadings } from './headings';
import { SELF_HYDRATED_ATTRIBUTE } from './panelSource';
import type { CardFieldSpec, CardListSpec, CardTextSpec, ChoiceOption, PickSpec, ShareSpec } from '../../model/catalogue/types';

interface Card {
  id: string;
  values: Readonly<Record<string, string>>;
}

let nextCardId = 0;
const newCardId = () => `card-${(nextCardId += 1)}`;

function cardKeys(fields: readonly CardFieldSpec[]): string[] {
  return fields.flatMap((field) => (field.kind === 'share' ? [] : [field.key]));
}

/**
 * An item list as text, each field as a save would store it and a load
 * read it back (an empty field that has a default as that default).
 */
function listText(
  items: readonly Readonly<Record<string, string>>[],
  keys: readonly string[],
  defaults: Readonly<Record<string, string>>,
): string {
  return JSON.stringify(items.map((item) => keys.map((key) => item[key] || defaults[key] || '')));
}

/** The cards in groups of their `groupBy` value, groups in the order of their first card. */
function grouped(cards: readonly Card[], groupBy: string): [group: string, indices: number[]][] {
  const groups = new Map<string, number[]>();
  cards.forEach((card, index) => {
    const group = card.values[groupBy] ?? '';
    groups.set(group, [...(groups.get(group) ?? []), index]);
  });
  return [...groups.entries()];
}

/**
 * A custom drop-down whose value lives in a hidden input bearing the key: a
 * pick fires input and change on that input, as typing would, so the editor
 * saves it and the statement follows.
 */
function PickField({
  name,
  label,
  prompt,
  options,
  value,
  onPick,
}: {
  name: string;
  label: string;
  prompt: string;
  options: readonly ChoiceOption[];
  value: string;
  onPick(value: string): void;
}) {
  const input = useRef<HTMLInputElement | null>(null);
  // Never a value prop: for a hidden input that is the value attribute,
  // which React would put back on every render.
  const attach = (element: HTMLInputElement | null) => {
    if (element && input.current !== element) element.value = value;
    input.current = element;
  };
  useEffect(() => {
    if (input.current && input.current.value !== value) input.current.value = value;
  }, [value]);
  const pick = (next: string) => {
    const element = input.current;
    if (element) {
      element.value = next;
      element.dispatchEvent(new Event('input', { bubbles: true }));
      element.dispatchEvent(new Event('change', { bubbles: true }));
    }
    onPick(next);
  };
  return (
    <>
      <PickList value={value} options={options} placeholder={prompt} ariaLabel={label} onPick={pick} />
      <input ref={attach} type="hidden" name={name} />
    </>
  );
}

function TextField({
  spec,
  id,
  name,
  value,
  onChange,
}: {
  spec: CardTextSpec;
  id: string;
  name: string;
  value: string;
  onChange(value: string): void;
}) {
  const input = (
    <Input
      id={id}
      name={name}
      type={spec.inputType ?? 'text'}
      min={spec.min}
      max={spec.max}
      placeholder={spec.placeholder}
      value={value}
      onChange={(event) => onChange(event.target.value)}
      className={cn(spec.dollar && 'pl-8')}
    />
  );
  if (!spec.dollar) return input;
  return (
    <div className="relative">
      <DollarSign aria-hidden className="pointer-events-none absolute left-2.5 top-3 h-4 w-4 text-muted-foreground" />
      {input}
    </div>
  );
}

/** The user's share of the item, with the figures it comes from. */
function ShareView({ spec, values }: { spec: ShareSpec; values: Readonly<Record<string, string>> }) {
  const total = values[spec.total] ?? '';
  const ownership = values[spec.ownership] ?? '';
  return (
    <p className="flex flex-wrap items-baseline gap-x-2 rounded-md bg-muted/50 px-3 py-2 text-sm md:col-span-2">
      <span className="font-medium">{spec.label}</span>
      <span className="font-semibold">{shareText(businessShare(total, ownership))}</span>
      <span className="text-muted-foreground">({ownershipText(total, ownership)})</span>
    </p>
  );
}

/**
 * A custom drop-down of the card. With nothing to choose from, the note
 * stands in its place; a value the item already holds still travels with it.
 */
function PickView({ spec, name, value, onChange }: { spec: PickSpec; name: string; value: string; onChange(value: string): void }) {
  const snapshot = useEditorSnapshot();
  const options = typeof spec.options === 'function' ? spec.options(snapshot) : spec.options;
  if (options.length === 0 && spec.noOptions !== undefined) {
    return (
      <>
        <p role="note" className="rounded-md border border-amber-300 bg-amber-50 px-3 py-2 text-sm text-amber-900">
          {spec.noOptions}
        </p>
        {value !== '' && <input type="hidden" name={name} defaultValue={value} />}
      </>
    );
  }
  return <PickField name={name} label={spec.label} prompt={spec.prompt} options={options} value={value} onPick={onChange} />;
}

function FieldView({
  spec,
  name,
  values,
  onChange,
}: {
  spec: CardFieldSpec;
  name: (key: string) => string;
  values: Readonly<Record<string, string>>;
  onChange(key: string, value: string): void;
}) {
  const id = useId();
  if (spec.kind === 'share') return <ShareView spec={spec} values={values} />;
  const value = values[spec.key] ?? '';
  const change = (next: string) => onChange(spec.key, next);
  return (
    <div className="flex flex-col gap-2">
      <Label htmlFor={spec.kind === 'text' ? id : undefined}>{spec.label}</Label>
      {spec.kind === 'pick' ? (
        <PickView spec={spec} name={name(spec.key)} value={value} onChange={change} />
      ) : (
        <TextField spec={spec} id={id} name={name(spec.key)} value={value} onChange={change} />
      )}
      {spec.kind === 'text' && spec.help && <p className="text-xs text-muted-foreground">{spec.help}</p>}
    </div>
  );
}

/** A card's heading: its title field, else the list's word for an untitled card. */
const cardTitle = (spec: CardListSpec, card: Card) => card.values[spec.titleField] || spec.untitled;

function CardView({
  spec,
  path,
  index,
  card,
  name,
  onChange,
  onDelete,
}: {
  spec: CardListSpec;
  path: string;
  index: number;
  card: Card;
  /** The section's name: the title, numbered when other cards have the same one. */
  name: string;
  onChange(index: number, key: string, value: string): void;
  onDelete(index: number): void;
}) {
  const title = cardTitle(spec, card);
  return (
    <section aria-label={name} data-card={card.id} className="flex flex-col gap-4 rounded-xl border bg-card p-4">
      <header className="flex items-center justify-between gap-2">
        <Subheadings>
          <Heading className="font-semibold">{title}</Heading>
        </Subheadings>
        <Button variant="ghost" size="icon" aria-label={spec.deleteLabel} onClick={() => onDelete(index)}>
          <Trash2 className="h-4 w-4" />
        </Button>
      </header>
      <div className="grid grid-cols-1 gap-4 md:grid-cols-2">
        {spec.item.map((field, position) => (
          <FieldView
            key={position}
            spec={field}
            name={(key) => `${path}.${index}.${key}`}
            values={card.values}
            onChange={(key, value) => onChange(index, key, value)}
          />
        ))}
      </div>
    </section>
  );
}

/**
 * The cards of a list, grouped. The items are taken from the snapshot
 * whenever it changes and holds at least one (an equal list leaves the
 * cards as they are); a new card and a deleted one are edits.
 */
export function CardListView({ spec, scope }: { spec: CardListSpec; scope: Scope }) {
  const snapshot = useEditorSnapshot();
  const events = useEditorEvents();
  const path = scopedKey(scope.scope, spec.path);
  const keys = cardKeys(spec.item);
  // Made with the snapshot's items, as the effect below would take them.
  const [cards, setCards] = useState<Card[]>(() =>
    readStoredItems(snapshot, path, keys, spec.defaults).map((values) => ({ id: newCardId(), values })),
  );
  const container = useRef<HTMLDivElement | null>(null);
  const addButton = useRef<HTMLButtonElement | null>(null);
  const focusCard = useRef<string | null>(null);
  // The handlers and the effect on a new snapshot compare against the cards
  // and keys of the last render, also before its effects have run.
  /* eslint-disable react-hooks/refs -- see above */
  const latest = useRef({ path, keys, defaults: spec.defaults });
  latest.current = { path, keys, defaults: spec.defaults };
  const cardsNow = useRef(cards);
  cardsNow.current = cards;
  /* eslint-enable react-hooks/refs */

  // A snapshot is the form as a save collected it (the editor never hands
  // back one older than a later change): cards that already show the same
  // list, read as a load would read it, stay as they are.
  useEffect(() => {
    const now = latest.current;
    const items = readStoredItems(snapshot, now.path, now.keys, now.defaults);
    if (items.length === 0) return;
    const shownText = listText(
      cardsNow.current.map((card) => card.values),
      now.keys,
      now.defaults,
    );
    if (listText(items, now.keys, now.defaults) === shownText) return;
    setCards((current) => items.map((values, index) => ({ id: current[index]?.id ?? newCardId(), values })));
  }, [snapshot]);

  // A new card takes the focus, so the keyboard goes on where the person is.
  useEffect(() => {
    const id = focusCard.current;
    if (id === null) return;
    focusCard.current = null;
    const card = container.current?.querySelector(`[data-card="${id}"]`);
    card?.querySelector<HTMLElement>('input:not([type="hidden"]), [role="combobox"]')?.focus();
  }, [cards]);

  const change = (index: number, key: string, value: string) =>
    setCards((current) => current.map((card, at) => (at === index ? { ...card, values: { ...card.values, [key]: value } } : card)));
  const add = () => {
    const card = { id: newCardId(), values: { ...Object.fromEntries(keys.map((key) => [key, ''])), ...spec.defaults } };
    focusCard.current = card.id;
    setCards((current) => [...current, card]);
    events.markEdited();
  };
  const remove = (index: number) => {
    setCards((current) => current.filter((_, at) => at !== index));
    toast.success(spec.removedToast);
    events.markEdited();
    addButton.current?.focus();
  };

  // Sections on a page need names of their own: cards with the same title are numbered ("Vehicles 1", "Vehicles 2").
  const titles = cards.map((card) => cardTitle(spec, card));
  const names = titles.map((title, index) =>
    titles.filter((other) => other === title).length > 1 ? `${title} ${titles.slice(0, index + 1).filter((other) => other === title).length}` : title,
  );

  return (
    <div ref={container} className="flex flex-col gap-4 md:col-span-2" {...{ [SELF_HYDRATED_ATTRIBUTE]: '' }}>
      <div className="flex justify-end">
        <Button ref={addButton} onClick={add}>
          <Plus className="h-4 w-4" />
          {spec.addLabel}
        </Button>
      </div>
      {cards.length === 0 ? (
        <div className="flex flex-col items-center gap-1 rounded-xl border border-dashed p-8 text-center">
          <p className="font-medium">{spec.emptyTitle}</p>
          <p className="text-sm text-muted-foreground">{spec.emptyHint}</p>
        </div>
      ) : (
        <div className="flex flex-col gap-4">
          {grouped(cards, spec.groupBy).flatMap(([group, indices]) => [
            <Heading key={`group:${group}`} className="pt-2 text-lg font-semibold">
              {group || spec.ungrouped}{' '}
              <span className="text-sm font-normal text-muted-foreground">
                ({indices.length} {indices.length === 1 ? spec.noun[0] : spec.noun[1]})
              </span>
            </Heading>,
            ...indices.map((index) => (
              <CardView
                key={cards[index].id}
                spec={spec}
                path={path}
                index={index}
                card={cards[index]}
                name={names[index]}
                onChange={change}
                onDelete={remove}
              />
            )),
          ])}
        </div>
      )}
    </div>
  );
}
