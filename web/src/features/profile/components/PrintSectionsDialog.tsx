import { useState } from 'react';
import { Button } from '@/components/ui/button';
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from '@/components/ui/dialog';
import type { ProfileSection } from '../model/sections';
import { ALL_SECTIONS, confirmLabel, groupSections, toggleSection } from '../model/printSelection';

export interface PrintSectionsDialogProps {
  open: boolean;
  onOpenChange(open: boolean): void;
  /** Receives the chosen sections in the order in which they were ticked. */
  onConfirm(sections: ProfileSection[]): void;
  busy?: boolean;
}

const GROUPS = groupSections();

/** Chooses the sections to print. The choice lives as long as the editor, across openings of the dialog. */
export function PrintSectionsDialog({ open, onOpenChange, onConfirm, busy = false }: PrintSectionsDialogProps) {
  const [selection, setSelection] = useState<ProfileSection[]>(() => [...ALL_SECTIONS]);

  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent className="max-w-xl">
        <DialogHeader>
          <DialogTitle>Print Information Profile</DialogTitle>
          <DialogDescription>
            Select which sections you want to include in the printed document. The document will be formatted professionally with all
            your data.
          </DialogDescription>
        </DialogHeader>
        <div className="flex gap-2">
          <Button variant="outline" size="sm" onClick={() => setSelection([...ALL_SECTIONS])}>
            Select All
          </Button>
          <Button variant="outline" size="sm" onClick={() => setSelection([])}>
            Select None
          </Button>
        </div>
        <div className="flex max-h-[50vh] flex-col gap-4 overflow-y-auto">
          {GROUPS.map((group) => (
            <fieldset key={group.heading} className="flex flex-col gap-2">
              <legend className="mb-2 text-xs font-semibold tracking-wide text-muted-foreground">{group.heading}</legend>
              {group.sections.map((section) => (
                <label key={section.id} className="flex items-center gap-2 text-sm">
                  <input
                    type="checkbox"
                    checked={selection.includes(section.id)}
                    onChange={(event) => setSelection((old) => toggleSection(old, section.id, event.target.checked))}
                  />
                  {section.label}
                </label>
              ))}
            </fieldset>
          ))}
        </div>
        <DialogFooter>
          <Button variant="outline" onClick={() => onOpenChange(false)}>
            Cancel
          </Button>
          <Button disabled={selection.length === 0 || busy} onClick={() => onConfirm(selection)}>
            {busy ? 'Generating PDF...' : confirmLabel(selection.length)}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
