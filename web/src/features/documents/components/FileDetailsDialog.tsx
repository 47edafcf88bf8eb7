// The details of one stored file: its size and upload time, an expiry date
// and important dates with reminders (`FileMetadata`).
import { Bell, BellOff, Plus, Trash2 } from 'lucide-react';
import { useState } from 'react';
import { Button } from '@/components/ui/button';
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from '@/components/ui/dialog';
import { Label } from '@/components/ui/input';
import { cn } from '@/lib/utils';
import { useOnOpen } from '@/lib/useOnOpen';
import { formatSize, formatUploaded } from '../model/format';
import { metadataToSave, readFileMetadata, type FileMetadata, type ImportantDateRow } from '../model/metadata';
import type { FileItem } from '../model/tree';
import { DatePicker } from './DatePicker';

export interface FileDetailsDialogProps {
  file: FileItem | null;
  open: boolean;
  onOpenChange(open: boolean): void;
  onView(file: FileItem): void;
  onDelete(file: FileItem): void;
  /** Stores the edited metadata; the dialog shows "Saving..." until it settles. */
  onSaveMetadata(file: FileItem, metadata: FileMetadata): Promise<void>;
}

const TEXTAREA_CLASS =
  'flex min-h-14 w-full rounded-md border bg-card px-3 py-2 text-sm placeholder:text-muted-foreground focus-visible:outline-none focus-visible:ring-2 focus-visible:ring-ring';

export function FileDetailsDialog({ file, open, onOpenChange, onView, onDelete, onSaveMetadata }: FileDetailsDialogProps) {
  const [expiryDate, setExpiryDate] = useState('');
  const [rows, setRows] = useState<ImportantDateRow[]>([]);
  const [remindersOn, setRemindersOn] = useState(true);
  const [saving, setSaving] = useState(false);

  // Every opening starts from what the file holds.
  useOnOpen(
    open,
    () => {
      if (!file) return;
      const metadata = readFileMetadata(file.metadata);
      setExpiryDate(metadata.expiryDate ?? '');
      setRows(metadata.importantDates.map((entry) => ({ ...entry })));
      setRemindersOn(true);
      setSaving(false);
    },
    file,
  );

  if (!file) return null;
  const changeRow = (index: number, change: Partial<ImportantDateRow>) =>
    setRows((current) => current.map((row, i) => (i === index ? { ...row, ...change } : row)));

  const save = async () => {
    setSaving(true);
    try {
      await onSaveMetadata(file, metadataToSave(expiryDate, rows));
    } finally {
      setSaving(false);
    }
  };

  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent className="max-h-[90vh] max-w-xl overflow-y-auto">
        <DialogHeader>
          <DialogTitle className="break-all pr-6">{file.name || 'File Details'}</DialogTitle>
          <DialogDescription>Manage file information and important dates</DialogDescription>
        </DialogHeader>
        <dl className="grid grid-cols-2 gap-4 text-sm">
          <div>
            <dt className="text-muted-foreground">File Size</dt>
            <dd className="font-medium">{formatSize(file.size, 'Bytes')}</dd>
          </div>
          <div>
            <dt className="text-muted-foreground">Uploaded</dt>
            <dd className="font-medium">{formatUploaded(file.createdAt)}</dd>
          </div>
        </dl>
        <section className="flex flex-col gap-2">
          <Label>Expiry Date (Optional)</Label>
          <DatePicker value={expiryDate} onChange={setExpiryDate} label="Expiry Date" />
          <p className="text-xs text-muted-foreground">Set an expiry date to receive warnings before the document expires</p>
        </section>
        <section className="flex flex-col gap-3" aria-label="Important Dates">
          <div className="flex flex-wrap items-center justify-between gap-2">
            <Label>Important Dates</Label>
            <div className="flex gap-2">
              <Button variant="outline" size="sm" aria-pressed={remindersOn} onClick={() => setRemindersOn((on) => !on)}>
                {remindersOn ? <Bell className="h-4 w-4" aria-hidden /> : <BellOff className="h-4 w-4" aria-hidden />}
                {remindersOn ? 'Reminders On' : 'Reminders Off'}
              </Button>
              <Button
                variant="outline"
                size="sm"
                onClick={() => setRows((current) => [...current, { date: '', description: '', reminder: false }])}
              >
                <Plus className="h-4 w-4" aria-hidden />
                Add Date
              </Button>
            </div>
          </div>
          {rows.length === 0 ? (
            <p className="text-sm text-muted-foreground">No important dates set. Click &quot;Add Date&quot; to add one.</p>
          ) : (
            <ol className="flex flex-col gap-3">
              {rows.map((row, index) => {
                const bellOn = remindersOn && row.reminder;
                return (
                  <li key={index} className="flex flex-col gap-2 rounded-lg border p-3" aria-label={`Important date ${index + 1}`}>
                    <div className="flex items-center gap-2">
                      <DatePicker
                        value={row.date}
                        onChange={(date) => changeRow(index, { date })}
                        label={`Important date ${index + 1}`}
                        className="flex-1"
                      />
                      <Button
                        variant="ghost"
                        size="icon"
                        disabled={!remindersOn}
                        aria-pressed={row.reminder}
                        aria-label={`Reminder for important date ${index + 1}`}
                        onClick={() => changeRow(index, { reminder: !row.reminder })}
                      >
                        {bellOn ? <Bell className="h-4 w-4 text-primary" /> : <BellOff className={cn('h-4 w-4', 'text-muted-foreground')} />}
                      </Button>
                      <Button
                        variant="ghost"
                        size="icon"
                        aria-label={`Remove important date ${index + 1}`}
                        onClick={() => setRows((current) => current.filter((_, i) => i !== index))}
                      >
                        <Trash2 className="h-4 w-4" />
                      </Button>
                    </div>
                    <textarea
                      rows={2}
                      value={row.description}
                      aria-label={`Description of important date ${index + 1}`}
                      placeholder="Description (e.g., 'Passport renewal')"
                      onChange={(event) => changeRow(index, { description: event.target.value })}
                      className={TEXTAREA_CLASS}
                    />
                  </li>
                );
              })}
            </ol>
          )}
          <p className="text-xs text-muted-foreground">
            Add important dates like renewals or deadlines.{' '}
            {remindersOn ? 'Click the bell icon on each date to enable individual reminders.' : 'Turn on reminders above to enable notifications.'}
          </p>
        </section>
        <DialogFooter className="sm:justify-between">
          <div className="flex gap-2">
            <Button variant="outline" onClick={() => onView(file)}>
              View
            </Button>
            <Button variant="outline" className="text-destructive" onClick={() => onDelete(file)}>
              Delete
            </Button>
          </div>
          <Button onClick={() => void save()} disabled={saving}>
            {saving ? 'Saving...' : 'Save Changes'}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
