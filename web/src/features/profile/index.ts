export { ProfileEditor, type EditorStatus, type ProfileEditorProps } from './components/ProfileEditor';
export {
  EDITOR_SECTIONS,
  PRINT_SECTIONS,
  type EditorView,
  type PrintSection,
  type ProfileSection,
} from './model/sections';
export { SectionForm, hasSectionForm, type SectionFormHandle, type SectionFormProps } from './components/SectionForm';
export { isProfileKey } from './model/profileKeys';
export { UploadBoxContext, type UploadBoxProps } from './components/panel/PanelView';
export { BoxDocumentsContext, type BoxDocumentMove, type MoveBoxDocuments } from './model/boxDocuments';
