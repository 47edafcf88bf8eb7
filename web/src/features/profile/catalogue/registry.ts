// The catalogue panels by editor view. A view without a panel here shows its
// heading only; the panels of the other views are added as data.
import type { EditorView } from '../sections';
import { PERSONAL_INFO_PANEL } from './personalInfo';
import type { PanelSpec } from './types';

export const CATALOGUE: Partial<Record<EditorView, PanelSpec>> = {
  'personal-info': PERSONAL_INFO_PANEL,
};
