// The generic components that render a catalogue panel from its data.
import { memo, useContext, useMemo, useRef, type ReactNode } from 'react';
import { EditorSnapshotProvider, useEditorSnapshot } from '../EditorSnapshot';
import { hiddenByCarried, isShown, isStoredKeyOf, scopedKey, storedKeysOf } from '../../model/answers';
import { CardListView } from './cards';
import { CarryView, ControlView, UploadView, type Scope } from './controls';
import { Heading, Subheadings } from './headings';
import { ConditionsContext, ItemChangesProvider, useItemChanges } from './itemChanges';
import { CollectedListView, CountListView, SelfHydratedPanelContext } from './lists';
import { usePanelHost } from './panelHost';
import { RadioResync, StatementPublisher } from './panelEffects';
import { SELF_HYDRATED_ATTRIBUTE, usePanelSnapshot } from './panelSource';
import { PanelAnswersProvider, SeedFromSnapshotContext, usePanelAnswers } from './panelState';
import type { BlockSpec, ElementSpec, PanelSpec, StatementSpec } from '../../model/catalogue/types';

export { UploadBoxContext, type UploadBoxProps } from './controls';

function BlockView({ spec, scope }: { spec: BlockSpec; scope: Scope }) {
  return (
    <section data-tour={spec.tour} className="flex flex-col gap-4 rounded-xl border bg-card p-5 md:col-span-2">
      {(spec.title || spec.text) && (
        <header className="flex flex-col gap-1">
          {spec.title && <Heading className="text-lg font-semibold">{spec.title}</Heading>}
          {spec.text && <p className="text-sm text-muted-foreground">{spec.text}</p>}
        </header>
      )}
      <div className="grid grid-cols-1 gap-4 md:grid-cols-2">
        <Subheadings>
          <Elements elements={spec.children} scope={scope} />
        </Subheadings>
      </div>
    </section>
  );
}

const renderItems = (elements: readonly ElementSpec[], scope: Scope) => <Elements elements={elements} scope={scope} />;

/**
 * The stored values of an element hidden only by carried answers, each in a
 * hidden input of its key, so that the next save stores them again as they
 * are: an answer the form cannot show never takes what it hides with it.
 */
function CarryHidden({ spec, scope }: { spec: ElementSpec; scope: Scope }) {
  const snapshot = useEditorSnapshot();
  const keys = useMemo(() => storedKeysOf([spec], scope.scope), [spec, scope.scope]);
  const carried = Object.entries(snapshot).filter(([key]) => isStoredKeyOf(keys, key));
  return carried.map(([key, value]) => (
    <input key={key} type="hidden" name={key} defaultValue={value === null || value === undefined ? '' : String(value)} />
  ));
}

function ElementView({ spec, scope }: { spec: ElementSpec; scope: Scope }) {
  const { answers, carried } = usePanelAnswers();
  const { emptied } = useItemChanges();
  const conditions = useContext(ConditionsContext);
  const shown = isShown(spec.when, answers, scope.scope);
  if (!shown && hiddenByCarried(spec.when, answers, carried, scope.scope)) return <CarryHidden spec={spec} scope={scope} />;
  // The conditions this element stands under, for the lists inside it.
  const within = (element: ReactNode) =>
    spec.when ? (
      <ConditionsContext.Provider value={[...conditions, { when: spec.when, scope: scope.scope }]}>{element}</ConditionsContext.Provider>
    ) : (
      element
    );
  // A list that the person's answer emptied starts with empty items when it shows again.
  const list = (element: ReactNode) =>
    within(
      'path' in spec && emptied.has(scopedKey(scope.scope, spec.path)) ? (
        <SeedFromSnapshotContext.Provider value={false}>{element}</SeedFromSnapshotContext.Provider>
      ) : (
        element
      ),
    );
  // A list that is emptied while hidden stays mounted to see it happen.
  if (spec.kind === 'collected' && spec.clearWhenHidden) {
    return list(<CollectedListView spec={spec} scope={scope} shown={shown} renderItems={renderItems} />);
  }
  if (!shown) return null;
  switch (spec.kind) {
    case 'block':
      return within(<BlockView spec={spec} scope={scope} />);
    case 'group':
      return within(<Elements elements={spec.children} scope={scope} />);
    case 'heading':
      return <Heading className="font-medium md:col-span-2">{spec.text}</Heading>;
    case 'note':
      return <p className="text-sm text-muted-foreground md:col-span-2">{spec.text}</p>;
    case 'upload':
      return <UploadView spec={spec} scope={scope} />;
    case 'list':
      return list(<CountListView spec={spec} scope={scope} renderItems={renderItems} />);
    case 'collected':
      return list(<CollectedListView spec={spec} scope={scope} shown renderItems={renderItems} />);
    case 'cards':
      return <CardListView spec={spec} scope={scope} />;
    case 'carry':
      return <CarryView spec={spec} />;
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

function PanelRadioResync({ prefix }: { prefix: string }) {
  const { answers } = usePanelAnswers();
  return <RadioResync prefix={prefix} answers={answers} />;
}

/**
 * A catalogue panel: its heading, its text and its elements. It renders
 * again only when its own state or the editor's snapshot changes, not with
 * the editor around it (the save status, the last saved time).
 */
export const PanelView = memo(function PanelView({ spec }: { spec: PanelSpec }) {
  const snapshot = usePanelSnapshot(spec);
  // Outside the editor a panel publishes nothing into this computer's statement.
  const host = usePanelHost();
  const panelRef = useRef<HTMLDivElement | null>(null);
  const selfHydrated = spec.source === 'mount-read';
  const statements: readonly StatementSpec[] =
    spec.statement === undefined ? [] : 'side' in spec.statement ? [spec.statement] : spec.statement;
  return (
    <EditorSnapshotProvider value={snapshot}>
      <SelfHydratedPanelContext.Provider value={selfHydrated}>
        <PanelAnswersProvider>
          <ItemChangesProvider>
          <div ref={panelRef} className="flex flex-col gap-6" {...(selfHydrated ? { [SELF_HYDRATED_ATTRIBUTE]: '' } : {})}>
            {/* No header element: outside a section (a shared section's dialog) it would be a banner. */}
            <div className="flex flex-col gap-1">
              <Heading className="text-2xl font-semibold">{spec.title}</Heading>
              {spec.text && <p className="text-sm text-muted-foreground">{spec.text}</p>}
            </div>
            <div className="grid grid-cols-1 gap-6 md:grid-cols-2">
              <Subheadings>
                <Elements elements={spec.elements} scope={{ scope: '', indices: [] }} />
              </Subheadings>
            </div>
          </div>
          {!host.detached &&
            statements.map((statement) => (
              <StatementPublisher key={statement.source} panel={panelRef} spec={statement} snapshot={snapshot} />
            ))}
          {spec.resyncRadios && <PanelRadioResync prefix={spec.resyncRadios} />}
          </ItemChangesProvider>
        </PanelAnswersProvider>
      </SelfHydratedPanelContext.Provider>
    </EditorSnapshotProvider>
  );
});
