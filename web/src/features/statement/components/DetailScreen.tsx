import { ArrowLeft, Upload } from 'lucide-react';
import { useEffect, useEffectEvent, useId, useRef, useState } from 'react';
import { toast } from 'sonner';
import { Button } from '@/components/ui/button';
import { Card, CardContent, CardHeader, CardTitle } from '@/components/ui/card';
import { Input, Label } from '@/components/ui/input';
import type { StatementItem } from '@/features/profile-data';
import { errorText } from '@/lib/errors';
import { loadItemDetails, saveItemDetails } from '../model/detailsStore';
import { DETAIL_FIELDS, detailsKey, type DetailField, type ItemDetails } from '../model/itemDetails';
import { formatStatementAmount, type StatementSide } from '../model/statement';

const SIDE_TEXT = {
  assets: {
    back: 'Back to Assets',
    value: 'Current Value',
    files: 'Photos & Documents',
    none: 'No photos uploaded yet',
    upload: 'Upload Photos',
  },
  liabilities: {
    back: 'Back to Liabilities',
    value: 'Current Balance',
    files: 'Documents',
    none: 'No documents uploaded yet',
    upload: 'Upload Documents',
  },
};

const FIELD_CLASS =
  'flex w-full rounded-md border bg-card px-3 py-2 text-sm placeholder:text-muted-foreground focus-visible:outline-none focus-visible:ring-2 focus-visible:ring-ring';

export interface DetailScreenProps {
  side: StatementSide;
  item: StatementItem;
  /** Back to the list screen of the item's side. */
  onBack(): void;
  /** Opens the documents view, where files are uploaded. */
  onOpenDocuments(): void;
}

interface FieldControlProps {
  field: DetailField;
  id: string;
  value: string;
  disabled: boolean;
  onChange(value: string): void;
}

function FieldControl({ field, id, value, disabled, onChange }: FieldControlProps) {
  switch (field.kind) {
    case 'notes':
      return (
        <textarea
          id={id}
          rows={4}
          className={FIELD_CLASS}
          disabled={disabled}
          placeholder={field.placeholder}
          value={value}
          onChange={(event) => onChange(event.target.value)}
        />
      );
    case 'choice':
      return (
        <select id={id} className={`${FIELD_CLASS} h-10`} value={value} disabled={disabled} onChange={(event) => onChange(event.target.value)}>
          <option value="">Select frequency</option>
          {field.options?.map((option) => (
            <option key={option} value={option}>
              {option}
            </option>
          ))}
        </select>
      );
    default:
      return (
        <Input
          id={id}
          type={field.kind === 'date' ? 'date' : field.kind === 'text' ? 'text' : 'number'}
          step={field.kind === 'money' || field.kind === 'percent' ? 'any' : undefined}
          placeholder={field.placeholder}
          value={value}
          disabled={disabled}
          onChange={(event) => onChange(event.target.value)}
        />
      );
  }
}

type DetailsRead = { state: 'reading' } | { state: 'read' } | { state: 'failed'; error: string };

/**
 * One item's detail screen: what the statement knows of it (read-only) and
 * the fields the user keeps beside it on this computer. Typed fields are
 * kept by "Save Changes", and also when the screen goes any other way than
 * "Cancel" (back, another view, the upload button), so nothing typed is lost.
 * The fields can be changed once the stored ones have been read.
 */
export function DetailScreen({ side, item, onBack, onOpenDocuments }: DetailScreenProps) {
  const text = SIDE_TEXT[side];
  const key = detailsKey(item);
  const id = useId();
  const [fields, setFields] = useState<ItemDetails>({});
  const [read, setRead] = useState<DetailsRead>({ state: 'reading' });
  const [attempt, setAttempt] = useState(0);
  const unsaved = useRef<ItemDetails | null>(null);
  const fieldsOf = DETAIL_FIELDS[side];
  const notes = fieldsOf.filter((field) => field.kind === 'notes');
  const others = fieldsOf.filter((field) => field.kind !== 'notes');
  const editable = read.state === 'read';

  useEffect(() => {
    let live = true;
    // eslint-disable-next-line react-hooks/set-state-in-effect -- another item or a retry shows its read under way at once
    setRead({ state: 'reading' });
    loadItemDetails(key).then(
      (stored) => {
        if (!live) return;
        setFields(stored);
        setRead({ state: 'read' });
      },
      (error: unknown) => {
        if (!live) return;
        console.error('The statement details could not be read:', errorText(error));
        setRead({ state: 'failed', error: errorText(error) });
      },
    );
    return () => {
      live = false;
    };
  }, [key, attempt]);

  const keep = async (values: ItemDetails): Promise<boolean> => {
    try {
      await saveItemDetails(key, values);
      if (unsaved.current === values) unsaved.current = null;
      return true;
    } catch (error) {
      console.error('The statement details could not be kept:', errorText(error));
      toast.error('Failed to save changes', { description: `${errorText(error)}. Try saving again.` });
      return false;
    }
  };
  const keepLatest = useEffectEvent(keep);

  // Leaving without "Cancel" keeps what was typed.
  useEffect(
    () => () => {
      if (unsaved.current) void keepLatest(unsaved.current);
    },
    [],
  );

  const change = (name: string, value: string) => {
    setFields((old) => {
      const next = { ...old, [name]: value };
      unsaved.current = next;
      return next;
    });
  };

  const cancel = () => {
    unsaved.current = null;
    onBack();
  };

  const saveChanges = async () => {
    if (await keep(fields)) toast.success('Changes saved');
  };

  const openDocuments = async () => {
    if (unsaved.current && !(await keep(unsaved.current))) return;
    onOpenDocuments();
  };

  const readOnly = (label: string, value: string, suffix: string) => (
    <div className="flex flex-col gap-2">
      <Label htmlFor={`${id}-${suffix}`}>{label}</Label>
      <Input id={`${id}-${suffix}`} readOnly value={value} className="bg-muted" />
    </div>
  );

  const control = (field: DetailField) => (
    <div key={field.key} className="flex flex-col gap-2">
      <Label htmlFor={`${id}-${field.key}`}>{field.label}</Label>
      <FieldControl
        field={field}
        id={`${id}-${field.key}`}
        value={fields[field.key] ?? ''}
        disabled={!editable}
        onChange={(value) => change(field.key, value)}
      />
    </div>
  );

  return (
    <div className="flex flex-col gap-4">
      <div>
        <Button variant="ghost" onClick={onBack}>
          <ArrowLeft className="h-4 w-4" aria-hidden />
          {text.back}
        </Button>
      </div>
      <div>
        <h2 className="text-xl font-semibold">{item.name}</h2>
        <p className="text-sm text-muted-foreground">{item.category}</p>
      </div>
      {read.state === 'reading' && (
        <p role="status" className="text-sm text-muted-foreground">
          Reading the details kept on this computer...
        </p>
      )}
      {read.state === 'failed' && (
        <div role="alert" className="flex flex-wrap items-center gap-3 rounded-md border border-red-300 bg-red-50 p-3 text-sm text-red-700">
          <span>The details kept on this computer could not be read ({read.error}), so they cannot be changed now.</span>
          <Button size="sm" variant="outline" onClick={() => setAttempt((n) => n + 1)}>
            Try Again
          </Button>
        </div>
      )}
      <Card role="region" aria-label="Basic Information">
        <CardHeader>
          <CardTitle className="text-lg">Basic Information</CardTitle>
        </CardHeader>
        <CardContent className="grid gap-4 md:grid-cols-2">
          {readOnly('Category', item.category, 'category')}
          {readOnly('Name', item.name, 'name')}
          {readOnly(text.value, formatStatementAmount(item.value), 'value')}
          <div className="flex flex-col gap-2 md:col-span-2">
            <Label htmlFor={`${id}-description`}>Description</Label>
            <textarea id={`${id}-description`} readOnly rows={2} className={`${FIELD_CLASS} bg-muted`} value={item.description ?? ''} />
          </div>
          {others.map(control)}
        </CardContent>
      </Card>
      <Card role="region" aria-label={text.files}>
        <CardHeader>
          <CardTitle className="text-lg">{text.files}</CardTitle>
        </CardHeader>
        <CardContent className="flex flex-col items-start gap-3">
          <p className="text-sm text-muted-foreground">{text.none}</p>
          <Button variant="outline" onClick={() => void openDocuments()}>
            <Upload className="h-4 w-4" aria-hidden />
            {text.upload}
          </Button>
        </CardContent>
      </Card>
      <Card>
        <CardHeader>
          <CardTitle className="text-lg">Additional Notes</CardTitle>
        </CardHeader>
        <CardContent className="flex flex-col gap-4">{notes.map(control)}</CardContent>
      </Card>
      <div className="flex gap-2">
        <Button disabled={!editable} onClick={() => void saveChanges()}>
          Save Changes
        </Button>
        <Button variant="outline" onClick={cancel}>
          Cancel
        </Button>
      </div>
    </div>
  );
}
