import { History, Save, X } from 'lucide-react';
import { useCallback, useEffect, useRef, useState } from 'react';
import { toast } from 'sonner';
import { Button } from '@/components/ui/button';
import { Dialog, DialogContent, DialogDescription, DialogTitle } from '@/components/ui/dialog';
import { Spinner } from '@/components/ui/spinner';
import { SectionForm, hasSectionForm, type EditorView, type SectionFormHandle } from '@/features/profile';
import { errorText } from '@/lib/errors';
import { cn } from '@/lib/utils';
import {
  decryptSharedSection,
  getSectionChanges,
  revertEditorChanges,
  saveSectionChanges,
  submitSuggestion,
} from '../api/sharing';
import type { SharedSection } from '../api/shares';
import { SECTION_FORMS, fieldLabel, historyByEditor, mergeFormValues, sectionTitle, type Change, type EditorHistory } from '../model/sharing';

export interface SharedSectionViewerProps {
  section: SharedSection;
  open: boolean;
  onOpenChange(open: boolean): void;
  onSaved(): void;
}

type Values = Record<string, unknown>;

function messageOf(error: unknown, fallback: string): string {
  if (typeof error === 'string' && error) return error;
  if (error instanceof Error && error.message) return error.message;
  return fallback;
}

function HistoryCard({ history, onRevert }: { history: EditorHistory; onRevert(): void }) {
  return (
    <li className="flex flex-col gap-2 rounded-lg border p-3">
      <div className="flex items-start justify-between gap-2">
        <div className="flex flex-col">
          <span className="font-medium">{history.editorName}</span>
          <span className="text-xs text-muted-foreground">{history.editorEmail}</span>
        </div>
        {history.revertable > 0 && (
          <Button variant="outline" size="sm" onClick={onRevert}>
            Revert ({history.revertable})
          </Button>
        )}
      </div>
      <ul className="flex flex-col gap-1 text-sm">
        {history.rows.map((change) => (
          <li key={String(change.id)} className={cn('flex flex-col', change.reverted && 'text-muted-foreground')}>
            <span>
              {fieldLabel(change.fieldPath)}
              {change.reverted && ' (Reverted)'}
            </span>
            <span className="text-xs text-muted-foreground">{new Date(change.createdAt).toLocaleString()}</span>
          </li>
        ))}
      </ul>
      {history.more > 0 && <p className="text-xs text-muted-foreground">+{history.more} more changes</p>}
    </li>
  );
}

/**
 * One section that another user shared with this user, opened with this
 * computer's identity key and shown in the profile's own form: read only
 * for a viewer, with "Submit Suggestion" for a suggester and "Save Changes"
 * for an editor.
 */
export function SharedSectionViewer({ section, open, onOpenChange, onSaved }: SharedSectionViewerProps) {
  const [data, setData] = useState<Values | null>(null);
  const [working, setWorking] = useState<Values | null>(null);
  const [loading, setLoading] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [saving, setSaving] = useState(false);
  const [historyOpen, setHistoryOpen] = useState(false);
  const [changes, setChanges] = useState<Change[]>([]);
  const [confirming, setConfirming] = useState<EditorHistory | null>(null);
  const [reverting, setReverting] = useState(false);
  const form = useRef<SectionFormHandle | null>(null);
  const run = useRef(0);

  const role = section.role;
  const viewerOnly = role === 'viewer';
  const view = SECTION_FORMS[section.sectionName] as EditorView | undefined;
  const formShown = view !== undefined && hasSectionForm(view);
  const title = sectionTitle(section.sectionName);

  const decrypt = useCallback(async () => {
    const seq = ++run.current;
    setLoading(true);
    setError(null);
    try {
      const values = await decryptSharedSection(section);
      if (seq !== run.current) return;
      setData(values);
      setWorking(structuredClone(values));
    } catch (failure) {
      if (seq !== run.current) return;
      setError(messageOf(failure, 'Failed to decrypt section'));
    } finally {
      if (seq === run.current) setLoading(false);
    }
  }, [section]);

  const loadHistory = useCallback(async () => {
    setChanges(await getSectionChanges(section.sectionId));
  }, [section]);

  useEffect(() => {
    if (!open) return;
    // Each opening shows the section's decryption under way at once, and its values when they are decrypted.
    // eslint-disable-next-line react-hooks/set-state-in-effect -- see above
    setData(null);
    setWorking(null);
    void decrypt();
    return () => {
      run.current += 1;
    };
  }, [open, decrypt]);

  useEffect(() => {
    // eslint-disable-next-line react-hooks/set-state-in-effect -- loadHistory sets the changes when they arrive, not at once
    if (open && historyOpen) void loadHistory();
  }, [open, historyOpen, loadHistory]);

  const save = async () => {
    // Only an editor saves and only a suggester suggests; any other role sends nothing.
    if (!working || (role !== 'editor' && role !== 'suggester')) return;
    setSaving(true);
    setError(null);
    try {
      const values = form.current ? mergeFormValues(working, form.current.collect()) : working;
      setWorking(values);
      if (role === 'editor') {
        await saveSectionChanges(section.sectionId, values);
        toast.success('Changes saved successfully!');
      } else {
        await submitSuggestion(section.sectionId, values);
        toast.success('Suggestion submitted! The owner will review it.');
      }
      onSaved();
      onOpenChange(false);
    } catch (failure) {
      setError(messageOf(failure, 'Failed to save'));
    } finally {
      setSaving(false);
    }
  };

  const revert = async (history: EditorHistory) => {
    setReverting(true);
    try {
      const count = await revertEditorChanges(section.sectionId, history.editorId);
      toast.success(`Successfully reverted ${count} changes`);
      setConfirming(null);
      void decrypt();
      void loadHistory();
    } catch (failure) {
      console.error('The revert failed:', errorText(failure));
      toast.error(messageOf(failure, 'Failed to revert changes'));
    } finally {
      setReverting(false);
    }
  };

  const saveLabel = role === 'editor' ? 'Save Changes' : 'Submit Suggestion';

  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent
        hideClose
        className="flex h-[95vh] w-[90vw] max-w-none flex-col gap-0 p-0"
        // A stray click beside the form must not throw away what was typed in it.
        onInteractOutside={(event) => event.preventDefault()}
      >
        <div className="flex items-start gap-4 border-b p-4">
          <div className="flex min-w-0 flex-1 flex-col gap-1">
            <DialogTitle>{title}</DialogTitle>
            <p className="text-sm text-muted-foreground" aria-hidden>
              Shared by {section.ownerEmail} • Your role: <strong>{role}</strong>
            </p>
            <DialogDescription className="sr-only">
              Shared section by {section.ownerEmail}. Your role: {role}
            </DialogDescription>
          </div>
          {!viewerOnly && (
            <>
              <Button variant="outline" aria-pressed={historyOpen} onClick={() => setHistoryOpen((old) => !old)}>
                <History className="h-4 w-4" aria-hidden />
                Change History
              </Button>
              {working && !loading && (
                <Button onClick={() => void save()} disabled={saving}>
                  {saving ? <Spinner /> : <Save className="h-4 w-4" aria-hidden />}
                  {saving ? 'Saving...' : saveLabel}
                </Button>
              )}
            </>
          )}
          <Button variant="ghost" size="icon" aria-label="Close" onClick={() => onOpenChange(false)}>
            <X className="h-4 w-4" aria-hidden />
          </Button>
        </div>
        <div className="flex min-h-0 flex-1">
          {/* A view-only form takes no focus, so its pane does: the keyboard can still scroll it. */}
          <div className="min-w-0 flex-1 overflow-y-auto p-6" tabIndex={viewerOnly ? 0 : undefined}>
            {error && (
              <div role="alert" className="mb-4 rounded-md border border-destructive/40 bg-destructive/10 p-3 text-sm">
                <p className="font-semibold text-destructive">Error</p>
                <p>{error}</p>
              </div>
            )}
            {loading ? (
              <div className="flex items-center justify-center gap-2 p-10" role="status">
                <Spinner className="h-5 w-5" />
                <span>Decrypting section...</span>
              </div>
            ) : !formShown ? (
              data && <p className="text-sm text-muted-foreground">This section type ({section.sectionName}) doesn&apos;t have a dedicated view yet.</p>
            ) : (
              working &&
              view && (
                <div className="flex flex-col gap-4">
                  {viewerOnly && (
                    <p className="rounded-md border border-blue-300 bg-blue-50 p-3 text-sm text-blue-900">
                      <strong>View Only:</strong> You can view this section but cannot make changes.
                    </p>
                  )}
                  <fieldset disabled={viewerOnly} className={cn('min-w-0', viewerOnly && 'pointer-events-none opacity-70')}>
                    <SectionForm ref={form} view={view} values={working} />
                  </fieldset>
                </div>
              )
            )}
          </div>
          {historyOpen && !viewerOnly && (
            <aside aria-label="Change History" className="flex w-80 shrink-0 flex-col gap-3 overflow-y-auto border-l p-4">
              <div>
                <h3 className="font-semibold">Change History</h3>
                <p className="text-xs text-muted-foreground">See who made changes to this section</p>
              </div>
              {confirming && (
                <div role="alertdialog" aria-label="Revert all changes?" className="flex flex-col gap-2 rounded-md border border-destructive/40 p-3 text-sm">
                  <p className="font-semibold">Revert all changes?</p>
                  <p>Revert all changes made by {confirming.editorEmail}? This cannot be undone.</p>
                  <div className="flex gap-2">
                    <Button size="sm" variant="destructive" disabled={reverting} onClick={() => void revert(confirming)}>
                      {reverting && <Spinner />}
                      Revert
                    </Button>
                    <Button size="sm" variant="outline" disabled={reverting} onClick={() => setConfirming(null)}>
                      Cancel
                    </Button>
                  </div>
                </div>
              )}
              {changes.length === 0 ? (
                <p className="text-sm text-muted-foreground">No changes recorded yet</p>
              ) : (
                <ul className="flex flex-col gap-3">
                  {historyByEditor(changes).map((history) => (
                    <HistoryCard key={history.editorEmail} history={history} onRevert={() => setConfirming(history)} />
                  ))}
                </ul>
              )}
            </aside>
          )}
        </div>
      </DialogContent>
    </Dialog>
  );
}
