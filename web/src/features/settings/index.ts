export { SettingsView, type SettingsViewProps } from './components/SettingsView';
export { DeleteAccountDialog, type DeleteAccountDialogProps } from './components/DeleteAccountDialog';
export {
  appearanceChanges,
  applyClassChanges,
  DEFAULT_SETTINGS,
  loadSettings,
  mergeSettings,
  readStoredSettings,
  saveSettingField,
  setCompactMode,
  subscribeSettings,
  writeSettingField,
  writeSettings,
  type AppSettings,
} from './model/appSettings';
