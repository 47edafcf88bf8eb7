export { SettingsView } from './SettingsView';
export {
  appearanceChanges,
  applyClassChanges,
  DEFAULT_SETTINGS,
  loadSettings,
  mergeSettings,
  readStoredSettings,
  setCompactMode,
  writeSettingField,
  type AppSettings,
} from './appSettings';
