export { CommandPalette, type CommandPaletteProps } from './components/CommandPalette';
export { createSearch, SCORE_CUT } from './model/fuzzySearch';
export { buildPaletteItems, groupResults, type PageRow, type PaletteItem } from './model/paletteItems';
