export { SettingsView } from './components/SettingsView';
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
} from './model/appSettings';
