import { FileSpreadsheet, FolderOpen, Printer } from 'lucide-react';
import { Button } from '@/components/ui/button';
import { SHOW_GUIDE_LABEL } from '../model/tourSteps';

export interface EditorToolbarProps {
  lastSavedAt: Date | null;
  showGuide: boolean;
  onShowGuide(): void;
  onPrint(): void;
  onExportCsv(): void;
  onShowDataFolder(): void;
}

export function EditorToolbar({ lastSavedAt, showGuide, onShowGuide, onPrint, onExportCsv, onShowDataFolder }: EditorToolbarProps) {
  return (
    <div className="flex shrink-0 items-center justify-between gap-4 border-b bg-card px-6 py-2">
      <span className="text-sm text-muted-foreground" data-testid="last-saved">
        {lastSavedAt ? `Saved at ${lastSavedAt.toLocaleTimeString()}` : ''}
      </span>
      <div className="flex items-center gap-2" data-tour="toolbar">
        {showGuide && (
          <Button variant="ghost" size="sm" onClick={onShowGuide}>
            {SHOW_GUIDE_LABEL}
          </Button>
        )}
        <Button variant="outline" size="sm" onClick={onPrint}>
          <Printer className="h-4 w-4" />
          Print
        </Button>
        <Button variant="outline" size="sm" onClick={onExportCsv}>
          <FileSpreadsheet className="h-4 w-4" />
          Export CSV
        </Button>
        <Button variant="outline" size="sm" onClick={onShowDataFolder}>
          <FolderOpen className="h-4 w-4" />
          Show Data Folder
        </Button>
      </div>
    </div>
  );
}
