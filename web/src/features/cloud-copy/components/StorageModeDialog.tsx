import { Check, Cloud, HardDrive, Shield, X, type LucideIcon } from 'lucide-react';
import { useId, useState } from 'react';
import { Button } from '@/components/ui/button';
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from '@/components/ui/dialog';
import { cn } from '@/lib/utils';
import { useOnOpen } from '@/lib/useOnOpen';
import { setStorageMode, type StorageMode } from '../model/storageMode';

export interface StorageModeDialogProps {
  open: boolean;
  onOpenChange(open: boolean): void;
  onModeSelected(mode: StorageMode): void;
  currentMode?: StorageMode | null;
}

interface ModeOption {
  mode: StorageMode;
  icon: LucideIcon;
  title: string;
  text: string;
  good: readonly string[];
  bad: readonly string[];
}

const OPTIONS: readonly ModeOption[] = [
  {
    mode: 'local',
    icon: HardDrive,
    title: 'Local Storage Only',
    text: 'Your data stays on your computer and never leaves your device',
    good: ['Maximum privacy - data never uploaded', 'No account required'],
    bad: ['Cannot share with others', 'No backup or sync across devices'],
  },
  {
    mode: 'cloud',
    icon: Cloud,
    title: 'Cloud Storage (Recommended)',
    text: 'Encrypted storage on our secure servers with sharing capabilities',
    good: [
      'End-to-end encrypted - we cannot read your data',
      'Share sections with family & advisors',
      'Automatic backup & sync across devices',
      'Version history & change tracking',
    ],
    bad: [],
  },
];

/** Chooses where the profile is kept: on this computer only, or also in the cloud. */
export function StorageModeDialog({ open, onOpenChange, onModeSelected, currentMode }: StorageModeDialogProps) {
  const [selection, setSelection] = useState<StorageMode>(currentMode ?? 'local');
  const name = useId();

  // Every opening starts at the mode in use.
  useOnOpen(open, () => setSelection(currentMode ?? 'local'), currentMode);

  const confirm = () => {
    setStorageMode(selection);
    onModeSelected(selection);
    onOpenChange(false);
  };

  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent className="max-w-2xl">
        <DialogHeader>
          <DialogTitle className="flex items-center gap-2">
            <Shield className="h-5 w-5 text-primary" aria-hidden />
            Choose Your Storage Mode
          </DialogTitle>
          <DialogDescription>Select how you want to store your information profile data</DialogDescription>
        </DialogHeader>
        <div role="radiogroup" aria-label="Storage mode" className="grid gap-3 md:grid-cols-2">
          {OPTIONS.map((option) => {
            const chosen = selection === option.mode;
            const Icon = option.icon;
            return (
              <label
                key={option.mode}
                className={cn(
                  'flex cursor-pointer flex-col gap-3 rounded-lg border p-4 focus-within:ring-2 focus-within:ring-ring',
                  chosen ? 'border-primary bg-primary/5' : 'hover:bg-accent',
                )}
              >
                <span className="flex items-center gap-2 font-semibold">
                  <input
                    type="radio"
                    name={name}
                    value={option.mode}
                    checked={chosen}
                    onChange={() => setSelection(option.mode)}
                    className="sr-only"
                  />
                  <Icon className="h-5 w-5" aria-hidden />
                  {option.title}
                </span>
                <span className="text-sm text-muted-foreground">{option.text}</span>
                <ul className="flex flex-col gap-1 text-sm">
                  {option.good.map((line) => (
                    <li key={line} className="flex items-start gap-2">
                      <Check className="mt-0.5 h-4 w-4 shrink-0 text-green-600" aria-hidden />
                      {line}
                    </li>
                  ))}
                  {option.bad.map((line) => (
                    <li key={line} className="flex items-start gap-2">
                      <X className="mt-0.5 h-4 w-4 shrink-0 text-amber-600" aria-hidden />
                      {line}
                    </li>
                  ))}
                </ul>
              </label>
            );
          })}
        </div>
        <p className="rounded-md bg-muted p-3 text-sm text-muted-foreground">
          <strong>Note:</strong> You can switch between modes at any time. When switching to cloud storage, you&apos;ll have the option to
          upload your existing local data.
        </p>
        <DialogFooter>
          <Button variant="outline" onClick={() => onOpenChange(false)}>
            Cancel
          </Button>
          <Button onClick={confirm}>{selection === 'cloud' ? 'Enable Cloud Storage' : 'Use Local Storage'}</Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
