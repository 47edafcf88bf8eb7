import { useId, useState, type FormEvent } from 'react';
import { Button } from '@/components/ui/button';
import { Dialog, DialogContent, DialogDescription, DialogTitle } from '@/components/ui/dialog';
import { Input, Label } from '@/components/ui/input';
import { ASSET_CATEGORIES, LIABILITY_CATEGORIES, type ManualFields } from '../model/statement';

export interface AddItemFormProps {
  /** Answers false when the item is refused: the card then stays open and says what to fix. */
  onSubmit(category: string, name: string, description: string, value: string): boolean;
  onCancel(): void;
  categories: readonly string[];
}

interface FormText {
  title: string;
  noun: string;
  submit: string;
}

const EMPTY: ManualFields = { category: '', name: '', description: '', value: '' };

const SELECT_CLASS =
  'flex h-10 w-full rounded-md border bg-card px-3 py-2 text-sm focus-visible:outline-none focus-visible:ring-2 focus-visible:ring-ring';

/** The card that adds a manual item, over a dark backdrop; the view decides whether the item is taken. */
function AddItemForm({ onSubmit, onCancel, categories, text }: AddItemFormProps & { text: FormText }) {
  const [fields, setFields] = useState<ManualFields>(EMPTY);
  const [refused, setRefused] = useState(false);
  const id = useId();
  const set = (key: keyof ManualFields) => (value: string) => setFields((old) => ({ ...old, [key]: value }));

  const submit = (event: FormEvent) => {
    event.preventDefault();
    setRefused(!onSubmit(fields.category, fields.name, fields.description, fields.value));
  };

  return (
    <Dialog open onOpenChange={(open) => !open && onCancel()}>
      <DialogContent aria-describedby={`${id}-hint`}>
        <DialogTitle>{text.title}</DialogTitle>
        <DialogDescription id={`${id}-hint`}>
          The {text.noun} is kept on this computer and counted in your statement.
        </DialogDescription>
        <form className="flex flex-col gap-4" onSubmit={submit}>
          <div className="flex flex-col gap-2">
            <Label htmlFor={`${id}-category`}>Category</Label>
            <select
              id={`${id}-category`}
              className={SELECT_CLASS}
              required
              value={fields.category}
              onChange={(event) => set('category')(event.target.value)}
            >
              <option value="" disabled>
                Select category
              </option>
              {categories.map((category) => (
                <option key={category} value={category}>
                  {category}
                </option>
              ))}
            </select>
          </div>
          <div className="flex flex-col gap-2">
            <Label htmlFor={`${id}-name`}>Name</Label>
            <Input
              id={`${id}-name`}
              required
              placeholder={`Enter ${text.noun} name`}
              value={fields.name}
              onChange={(event) => set('name')(event.target.value)}
            />
          </div>
          <div className="flex flex-col gap-2">
            <Label htmlFor={`${id}-description`}>Description</Label>
            <Input
              id={`${id}-description`}
              placeholder="Enter description"
              value={fields.description}
              onChange={(event) => set('description')(event.target.value)}
            />
          </div>
          <div className="flex flex-col gap-2">
            <Label htmlFor={`${id}-value`}>Value ($)</Label>
            <Input
              id={`${id}-value`}
              type="number"
              step="any"
              required
              placeholder="Enter value"
              value={fields.value}
              onChange={(event) => set('value')(event.target.value)}
            />
          </div>
          {refused && (
            <p role="alert" className="text-sm text-red-600">
              Choose a category, enter a name and a value above $0, then add the {text.noun} again.
            </p>
          )}
          <div className="flex justify-end gap-2">
            <Button type="submit">{text.submit}</Button>
            <Button variant="outline" onClick={onCancel}>
              Cancel
            </Button>
          </div>
        </form>
      </DialogContent>
    </Dialog>
  );
}

type SideFormProps = Omit<AddItemFormProps, 'categories'> & { categories?: readonly string[] };

function sideForm(defaults: readonly string[], text: FormText) {
  return function SideForm({ categories = defaults, onSubmit, onCancel }: SideFormProps) {
    return <AddItemForm categories={categories} onSubmit={onSubmit} onCancel={onCancel} text={text} />;
  };
}

export const AddAssetForm = sideForm(ASSET_CATEGORIES, { title: 'Add Asset', noun: 'asset', submit: 'Add Asset' });
export const AddLiabilityForm = sideForm(LIABILITY_CATEGORIES, { title: 'Add Liability', noun: 'liability', submit: 'Add Liability' });
