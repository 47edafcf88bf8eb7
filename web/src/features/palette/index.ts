export { CommandPalette, type CommandPaletteProps } from './CommandPalette';
export { createSearch, SCORE_CUT } from './fuzzySearch';
export { buildPaletteItems, groupResults, type PageRow, type PaletteItem } from './paletteItems';
