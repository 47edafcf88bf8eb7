import { AlertTriangle } from 'lucide-react';
import { useCallback, useEffect, useRef, useState } from 'react';
import { flushSync } from 'react-dom';
import { toast } from 'sonner';
import { Button } from '@/components/ui/button';
import { Spinner } from '@/components/ui/spinner';
import { accountOf } from '@/features/cloud-copy';
import type { ApiUser } from '@/lib/api/client';
import { errorText } from '@/lib/errors';
import { getDataDir, initializeApp, nativeBridge, openDataDir } from '@/lib/native/bridge';
import { isShellScheme, printPageInOwnView } from '@/lib/native/shell';
import { localGet } from '@/lib/storage';
import { useBusinessSubViews } from './businessAnswer';
import { cataloguePanels } from '../model/catalogue/registry';
import { CONFLICT_CHECK_DELAY_MS, useCloudMode } from './useCloudMode';
import { PanelView } from './panel/PanelView';
import { showDataFolder } from '../api/dataFolder';
import { EditorSidebar } from './EditorSidebar';
import { EditorEventsProvider, EditorSnapshotProvider, OpeningReadProvider, type EditorEvents, type OpeningRead } from './EditorSnapshot';
import { EditorToolbar } from './EditorToolbar';
import type { Profile } from '../model/formControls';
import { PrintSectionsDialog } from './PrintSectionsDialog';
import { printInFrame } from '../api/printFrame';
import { printAddress } from '../model/printSelection';
import { ProfileEditorEngine, type LoadState } from '../model/profileEngine';
import { loadProfileResult, maybeSnapshotProfile, openProfileCsv, saveProfileData } from '@/features/profile-store';
import { DEFAULT_EDITOR_VIEW, sectionOf, type EditorView } from '../model/sections';
import { GuidedTour } from './GuidedTour';
import { TOUR_COMPLETED_KEY, TOUR_STEPS } from '../model/tourSteps';

export interface EditorStatus {
  isSavingLocal: boolean;
  isSyncingCloud: boolean;
  lastCloudSyncAt: Date | null;
}

export interface ProfileEditorProps {
  /** Receives the editor's save-and-sync status; the home shell relays it to its header. */
  onSyncStatusChange(status: EditorStatus): void;
  /** The section to open at (a `ProfileSection` id); anything else opens the first. */
  initialSection?: string | null;
  /** The signed-in user, whose record of the last section sync the conflict check reads. */
  user?: ApiUser | null;
}

const PANELS = cataloguePanels();

export const PRINT_PAGE_NOT_LOADED = 'The print page did not load. Please try printing again.';

const TOUR_OPEN_DELAY_MS = 1_000;
const SHOW_GUIDE_DELAY_MS = 300;
const SNAPSHOT_STABLE_DAYS = 3;

function copyToClipboard(): ((text: string) => Promise<void>) | null {
  const clipboard = typeof navigator === 'undefined' ? undefined : navigator.clipboard;
  return clipboard ? (text) => clipboard.writeText(text) : null;
}

function LoadFailed({ error, onRetry }: { error: string; onRetry(): void }) {
  return (
    <div role="alert" className="mx-6 mt-4 flex items-start gap-3 rounded-lg border border-destructive/40 bg-destructive/10 p-4 text-sm">
      <AlertTriangle className="mt-0.5 h-5 w-5 shrink-0 text-destructive" />
      <div className="flex flex-1 flex-col gap-1">
        <p className="font-semibold">Your profile could not be loaded.</p>
        <p className="text-muted-foreground">{error}</p>
        <p className="text-muted-foreground">Nothing is saved until it loads, so the stored profile stays as it is.</p>
      </div>
      <Button size="sm" variant="outline" onClick={onRetry}>
        Try Again
      </Button>
    </div>
  );
}

/** The view information-profile: the Information Profile in thirteen panels, saved as it is edited. */
export function ProfileEditor({ onSyncStatusChange, initialSection, user }: ProfileEditorProps) {
  const [view, setView] = useState<EditorView>(() => sectionOf(initialSection) ?? DEFAULT_EDITOR_VIEW);
  const [snapshot, setSnapshot] = useState<Profile>({});
  const [loadState, setLoadState] = useState<LoadState>({ kind: 'loading' });
  const [lastSavedAt, setLastSavedAt] = useState<Date | null>(null);
  const [tourCompleted, setTourCompleted] = useState(() => localGet(TOUR_COMPLETED_KEY) !== null);
  const [tourOpen, setTourOpen] = useState(false);
  const [printOpen, setPrintOpen] = useState(false);
  const [printing, setPrinting] = useState(false);
  const containerRef = useRef<HTMLDivElement | null>(null);
  // Every change of the saving and syncing flags goes to the shell, also one
  // that starts and ends before the editor renders again.
  const reportStatus = useRef(onSyncStatusChange);
  // eslint-disable-next-line react-hooks/refs -- the engine and the uploads report between renders, to the shell's latest callback
  reportStatus.current = onSyncStatusChange;
  const status = useRef<EditorStatus>({ isSavingLocal: false, isSyncingCloud: false, lastCloudSyncAt: null });
  const report = useCallback((change: Partial<EditorStatus>) => {
    status.current = { ...status.current, ...change };
    reportStatus.current(status.current);
  }, []);
  const engineRef = useRef<ProfileEditorEngine | null>(null);
  const cloud = useCloudMode({
    syncing: (syncing) => report({ isSyncingCloud: syncing }),
    synced: (at) => report({ lastCloudSyncAt: at }),
    suspendEditor: async () => {
      await engineRef.current?.flush();
      engineRef.current?.suspend();
    },
    resumeEditor: () => engineRef.current?.resume(),
    reloadPage: () => window.location.reload(),
    account: accountOf(user),
  });
  const cloudRef = useRef(cloud);
  // eslint-disable-next-line react-hooks/refs -- the engine, made once, hands each save to the cloud mode of the last render
  cloudRef.current = cloud;
  // eslint-disable-next-line react-hooks/refs -- made once, in the first render; its callbacks read the refs only when a load or save answers
  const [engine] = useState(() => {
    const created = new ProfileEditorEngine(
      {
        load: loadProfileResult,
        save: saveProfileData,
        now: () => Date.now(),
      },
      {
        // Made and its effects run at once: a person's change that comes
        // before a later render would otherwise be reset by this older profile.
        snapshot: (profile) => flushSync(() => setSnapshot(profile)),
        saving: (saving) => report({ isSavingLocal: saving }),
        saved: (at) => {
          setLastSavedAt(at);
          cloudRef.current.afterSave();
        },
        loadState: setLoadState,
      },
    );
    engineRef.current = created;
    return created;
  });

  // The data folders exist once initialize_app has run (it fails, having
  // made them, while the identity key is still missing). In cloud mode an
  // empty profile is then filled from the cloud, before the panels appear:
  // a panel that reads the stored profile when it mounts starts from it.
  // Then the stored profile is read once more and becomes the snapshot, so
  // that the panels are made with its values in place (they are not written
  // into them afterwards).
  const [ready, setReady] = useState(false);
  const [openingRead, setOpeningRead] = useState<OpeningRead | null>(null);
  useEffect(() => {
    let live = true;
    reportStatus.current(status.current);
    void initializeApp()
      .then(() => cloudRef.current.fillEmpty())
      .then(() => engine.read())
      .then((result) => {
        if (!live) return;
        if (result.ok) setOpeningRead({ profile: result.profile });
        setReady(true);
      });
    return () => {
      live = false;
    };
  }, [engine]);

  useEffect(() => {
    const container = containerRef.current;
    if (!ready || !container) return;
    engine.attach(container);
    cloudRef.current.scheduleConflictCheck(CONFLICT_CHECK_DELAY_MS);
    void maybeSnapshotProfile(SNAPSHOT_STABLE_DAYS);
    const onPageHide = () => void engine.flush();
    window.addEventListener('pagehide', onPageHide);
    return () => {
      window.removeEventListener('pagehide', onPageHide);
      void engine.close();
    };
  }, [engine, ready]);

  useEffect(() => {
    if (tourCompleted) return;
    const timer = setTimeout(() => setTourOpen(true), TOUR_OPEN_DELAY_MS);
    return () => clearTimeout(timer);
    // The tour opens by itself only when the editor opens, so later changes of tourCompleted are not followed.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  const showGuide = useCallback(() => {
    setView('personal-info');
    setTimeout(() => setTourOpen(true), SHOW_GUIDE_DELAY_MS);
  }, []);

  const print = useCallback((sections: string[]) => {
    setPrintOpen(false);
    setPrinting(true);
    // The app window prints the print page from a view of its own: framed,
    // its print request would print the whole window.
    if (isShellScheme()) {
      printPageInOwnView(printAddress(sections))
        .catch((error: unknown) => {
          console.error('The print page could not be printed:', errorText(error));
          toast.error('Failed to open print dialog', { description: errorText(error) });
        })
        .finally(() => setPrinting(false));
      return;
    }
    printInFrame(printAddress(sections), {
      onFailure: (error) => {
        console.error('The print dialog could not be opened:', errorText(error));
        toast.error('Failed to open print dialog', { description: errorText(error) });
      },
      onNotLoaded: () => {
        console.error('The print page did not load in its frame.');
        toast.error('Failed to open print dialog', { description: PRINT_PAGE_NOT_LOADED });
      },
      onDone: () => setPrinting(false),
    });
  }, []);

  const exportCsv = useCallback(() => {
    openProfileCsv().catch((error) => console.error('The CSV export failed:', errorText(error)));
  }, []);

  const dataFolder = useCallback(() => {
    void showDataFolder({
      isAppWindow: () => nativeBridge().inAppWindow,
      openDataDir,
      getDataDir,
      copy: copyToClipboard(),
      toast: {
        success: (message) => toast.success(message, { className: 'whitespace-pre-line' }),
        info: (message) => toast.info(message),
        error: (message) => toast.error(message),
      },
    });
  }, []);

  const [editorEvents] = useState<EditorEvents>(() => ({
    markEdited: () => engine.markEdited(),
    markChanged: () => engine.markChanged(),
    hold: (task) => engine.hold(task),
    saveAhead: (change) => engine.saveAhead(change),
    isHydrating: () => engine.isHydrating,
  }));
  const businessVisible = useBusinessSubViews(containerRef, snapshot, ready);
  const failed = loadState.kind === 'failed';
  // When the tour ends the keyboard goes on in the panel it introduced.
  const endTour = () => {
    setTourOpen(false);
    containerRef.current?.querySelector<HTMLElement>(`section[data-panel="${view}"]`)?.focus();
  };

  return (
    <EditorSnapshotProvider value={snapshot}>
      <OpeningReadProvider value={openingRead}>
      <EditorEventsProvider value={editorEvents}>
        <div className="flex h-full min-h-0">
          <EditorSidebar view={view} onSelect={setView} showBusinessSubViews={businessVisible} />
          <div className="flex min-w-0 flex-1 flex-col">
            <EditorToolbar
              lastSavedAt={lastSavedAt}
              showGuide={tourCompleted}
              onShowGuide={showGuide}
              onPrint={() => setPrintOpen(true)}
              onExportCsv={exportCsv}
              onShowDataFolder={dataFolder}
            />
            {loadState.kind === 'failed' && <LoadFailed error={loadState.error} onRetry={() => engine.retry()} />}
            {/* While the form is disabled nothing in it takes the focus, so the pane itself does: the keyboard can still scroll it. */}
            <div className="min-h-0 flex-1 overflow-y-auto p-6" tabIndex={failed ? 0 : undefined}>
              <fieldset disabled={failed} className="min-w-0">
                <div ref={containerRef} data-testid="profile-form" className="mx-auto max-w-5xl">
                  {ready &&
                    PANELS.map(({ view: panel, label, spec }) => (
                      <section
                        key={panel}
                        data-panel={panel}
                        aria-label={label}
                        tabIndex={-1}
                        className="outline-none"
                        style={{ display: panel === view ? undefined : 'none' }}
                      >
                        {spec ? <PanelView spec={spec} /> : <h1 className="text-2xl font-semibold">{label}</h1>}
                      </section>
                    ))}
                </div>
              </fieldset>
            </div>
          </div>
        </div>
        {loadState.kind === 'loading' && (
          <div className="fixed inset-0 z-40 flex items-center justify-center gap-3 bg-background/80 backdrop-blur-sm" role="status">
            <Spinner className="h-5 w-5" />
            <span>Loading your profile</span>
          </div>
        )}
        <GuidedTour
          steps={TOUR_STEPS}
          open={tourOpen}
          onClose={endTour}
          onComplete={() => {
            endTour();
            setTourCompleted(true);
          }}
        />
        <PrintSectionsDialog open={printOpen} onOpenChange={setPrintOpen} onConfirm={print} busy={printing} />
        {cloud.ui}
      </EditorEventsProvider>
      </OpeningReadProvider>
    </EditorSnapshotProvider>
  );
}
