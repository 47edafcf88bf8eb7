// The catalogue panels by editor view, read against the one section list: the
// editor lays out every view of that list, in its panel order, with the
// view's panel when the catalogue has one (a view without a panel here shows
// its heading only).
import { PANEL_ORDER, viewLabel, type EditorView } from '../sections';
import { ADVISORS_PANEL } from './advisors';
import { ASSETS_PANEL } from './assets';
import { BUSINESS_PANEL } from './business';
import { BUSINESS_ASSETS_PANEL, BUSINESS_LIABILITIES_PANEL } from './businessItems';
import { DIGITAL_ACCOUNTS_PANEL } from './digitalAccounts';
import { ESTATE_PLANNING_PANEL } from './estatePlanning';
import { FAMILY_MEMBERS_PANEL } from './familyMembers';
import { FINAL_WISHES_PANEL } from './finalWishes';
import { HEALTHCARE_PANEL } from './healthcare';
import { INSURANCE_PANEL } from './insurance';
import { withLegacyAutoKeys } from '../legacyAutoKeys';
import { LOANS_PANEL } from './loans';
import { PERSONAL_INFO_PANEL } from './personalInfo';
import type { PanelSpec } from './types';

export const CATALOGUE: Partial<Record<EditorView, PanelSpec>> = {
  'personal-info': PERSONAL_INFO_PANEL,
  'family-members': FAMILY_MEMBERS_PANEL,
  insurance: INSURANCE_PANEL,
  // Earlier versions' automatic keys count the controls of the panels before it.
  business: withLegacyAutoKeys(BUSINESS_PANEL, () => panelsBefore('business')),
  'business-assets': BUSINESS_ASSETS_PANEL,
  'business-liabilities': BUSINESS_LIABILITIES_PANEL,
  advisors: ADVISORS_PANEL,
  assets: ASSETS_PANEL,
  loans: LOANS_PANEL,
  'estate-planning': ESTATE_PLANNING_PANEL,
  'digital-accounts': DIGITAL_ACCOUNTS_PANEL,
  healthcare: HEALTHCARE_PANEL,
  'final-wishes': FINAL_WISHES_PANEL,
};

/** The panels of the views that stand before the view in the page, in page order (none for a view without one). */
export function panelsBefore(view: EditorView): (PanelSpec | undefined)[] {
  return PANEL_ORDER.slice(0, PANEL_ORDER.indexOf(view)).map((before) => CATALOGUE[before]);
}

export interface CataloguePanel {
  view: EditorView;
  /** The view's label in the section list. */
  label: string;
  spec: PanelSpec | undefined;
}

/** Every view of the section list, in page order, with its catalogue panel. */
export function cataloguePanels(catalogue: Partial<Record<EditorView, PanelSpec>> = CATALOGUE): CataloguePanel[] {
  return PANEL_ORDER.map((view) => ({ view, label: viewLabel(view), spec: catalogue[view] }));
}
