import { Download, Trash2, Upload } from 'lucide-react';
import { useRef, useState, type ChangeEvent } from 'react';
import { toast } from 'sonner';
import { Button } from '@/components/ui/button';
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from '@/components/ui/dialog';
import { getStorageStatus, StorageModeDialog, type StorageStatus } from '@/features/cloud-copy';
import { errorText } from '@/lib/errors';
import { exportProfile, JSON_EXPORT_NAME, replaceProfile, type ExportFormat } from '../api/profileTransfer';
import { checkProfileImport, MAX_IMPORT_BYTES, type ImportedProfile } from '../model/profileImport';
import type { SettingsRecord } from '../model/useSettingsRecord';
import { SettingSelect, SettingsCard, SettingSwitch } from './controls';
import { DeleteAccountDialog } from './DeleteAccountDialog';

const FREQUENCIES = [
  { value: 'daily', label: 'Daily' },
  { value: 'weekly', label: 'Weekly' },
  { value: 'monthly', label: 'Monthly' },
];
const FORMATS = [
  { value: 'pdf', label: 'PDF' },
  { value: 'csv', label: 'CSV' },
  { value: 'json', label: 'JSON' },
];

const NOTHING_CHANGED = 'Your profile was not changed.';

function exportFormat(value: unknown): ExportFormat {
  return value === 'csv' || value === 'json' ? value : 'pdf';
}

/** The profile file the person chose, checked; null after a refusal (already shown). */
async function readImportFile(file: File): Promise<{ profile: ImportedProfile; fieldCount: number; name: string } | null> {
  const refuse = (reason: string) => {
    toast.error(`Cannot import ${file.name}`, { description: `${reason} ${NOTHING_CHANGED}` });
    return null;
  };
  if (file.size > MAX_IMPORT_BYTES) return refuse('The file is too large to be a profile export.');
  let text: string;
  try {
    text = await file.text();
  } catch (error) {
    return refuse(`The file could not be read: ${errorText(error)}.`);
  }
  // The profile's key list comes with the editor's module, loaded when first needed.
  const { isProfileKey } = await import('@/features/profile');
  const checked = checkProfileImport(text, isProfileKey);
  if (!checked.ok) return refuse(checked.error);
  return { profile: checked.profile, fieldCount: checked.fieldCount, name: file.name };
}

function StorageModeBlock() {
  const [status, setStatus] = useState<StorageStatus>(() => getStorageStatus());
  const [open, setOpen] = useState(false);
  return (
    <SettingsCard title="Storage Mode">
      <div className="flex flex-wrap items-center justify-between gap-3">
        <div className="text-sm">
          <p>
            {'Current: '}
            <span className="font-medium">{status.mode === 'cloud' ? 'Cloud Storage' : 'Local Only'}</span>
          </p>
          {status.lastSyncTimestamp !== null && (
            <p className="text-muted-foreground">{`Last synced: ${new Date(status.lastSyncTimestamp).toLocaleString()}`}</p>
          )}
        </div>
        <Button variant="outline" onClick={() => setOpen(true)}>
          Change Storage Mode
        </Button>
      </div>
      <StorageModeDialog open={open} onOpenChange={setOpen} currentMode={status.mode} onModeSelected={() => setStatus(getStorageStatus())} />
    </SettingsCard>
  );
}

function ExportImport({ format }: { format: ExportFormat }) {
  const [exporting, setExporting] = useState(false);
  const [pending, setPending] = useState<{ profile: ImportedProfile; fieldCount: number; name: string } | null>(null);
  const [importing, setImporting] = useState(false);
  const fileInput = useRef<HTMLInputElement>(null);

  const runExport = async () => {
    setExporting(true);
    try {
      const outcome = await exportProfile(format);
      if (outcome.kind === 'file') toast.success(`Profile exported to ${outcome.path}`);
      else toast.success(outcome.path ? `Profile downloaded to ${outcome.path}` : `Profile downloaded as ${JSON_EXPORT_NAME}`);
    } catch (error) {
      toast.error('Export failed', { description: `${errorText(error)}` });
    } finally {
      setExporting(false);
    }
  };

  const chosen = async (event: ChangeEvent<HTMLInputElement>) => {
    const file = event.target.files?.[0];
    event.target.value = '';
    if (!file) return;
    const checked = await readImportFile(file);
    if (checked) setPending(checked);
  };

  const runImport = async () => {
    if (!pending) return;
    setImporting(true);
    try {
      await replaceProfile(pending.profile);
      toast.success(`Profile imported: ${pending.fieldCount} fields from ${pending.name}`);
      setPending(null);
    } catch (error) {
      toast.error('Import failed', { description: `${errorText(error)}. ${NOTHING_CHANGED}` });
    } finally {
      setImporting(false);
    }
  };

  return (
    <>
      <div className="flex flex-wrap gap-2">
        <Button variant="outline" disabled={exporting} onClick={() => void runExport()}>
          <Download className="h-4 w-4" aria-hidden />
          {exporting ? 'Exporting...' : 'Export'}
        </Button>
        <Button variant="outline" disabled={importing} onClick={() => fileInput.current?.click()}>
          <Upload className="h-4 w-4" aria-hidden />
          Import
        </Button>
        <input
          ref={fileInput}
          type="file"
          accept="application/json,.json"
          className="hidden"
          data-testid="import-file"
          onChange={(event) => void chosen(event)}
        />
      </div>
      <Dialog
        open={pending !== null}
        onOpenChange={(open) => {
          if (!open && !importing) setPending(null);
        }}
      >
        <DialogContent className="max-w-md">
          <DialogHeader>
            <DialogTitle>Replace your profile?</DialogTitle>
            <DialogDescription>
              {`${pending?.name ?? ''} holds ${pending?.fieldCount ?? 0} ${pending?.fieldCount === 1 ? 'field' : 'fields'}. Importing it replaces your whole Information Profile on this computer. A snapshot of the current profile is taken first.`}
            </DialogDescription>
          </DialogHeader>
          <DialogFooter>
            <Button variant="outline" disabled={importing} onClick={() => setPending(null)}>
              Cancel
            </Button>
            <Button disabled={importing} onClick={() => void runImport()}>
              {importing ? 'Importing...' : 'Replace Profile'}
            </Button>
          </DialogFooter>
        </DialogContent>
      </Dialog>
    </>
  );
}

export function DataTab({ settings, onAccountDeleted }: { settings: SettingsRecord; onAccountDeleted(): void }) {
  const { record, change } = settings;
  const [deleting, setDeleting] = useState(false);
  return (
    <div className="flex flex-col gap-6">
      <StorageModeBlock />
      <SettingsCard title="Backup & Export">
        <SettingSwitch label="Automatic Backup" checked={Boolean(record.autoBackup)} onCheckedChange={(on) => change('autoBackup', on)} />
        <div className="grid gap-4 sm:grid-cols-2">
          <SettingSelect label="Frequency" value={record.backupFrequency} options={FREQUENCIES} onChange={(value) => change('backupFrequency', value)} />
          <SettingSelect label="Export Format" value={exportFormat(record.exportFormat)} options={FORMATS} onChange={(value) => change('exportFormat', value)} />
        </div>
        <ExportImport format={exportFormat(record.exportFormat)} />
      </SettingsCard>
      <SettingsCard title="Delete Account" className="border-red-300 dark:border-red-900">
        <div className="flex flex-wrap items-center justify-between gap-3">
          <p className="text-sm text-muted-foreground">Permanently delete your account and all data kept with it at the cloud service.</p>
          <Button variant="destructive" onClick={() => setDeleting(true)}>
            <Trash2 className="h-4 w-4" aria-hidden />
            Delete
          </Button>
        </div>
      </SettingsCard>
      <DeleteAccountDialog open={deleting} onOpenChange={setDeleting} onSuccess={onAccountDeleted} />
    </div>
  );
}
