export { ProfileEditor, type EditorStatus, type ProfileEditorProps } from './ProfileEditor';
export {
  EDITOR_SECTIONS,
  PRINT_SECTIONS,
  type EditorView,
  type PrintSection,
  type ProfileSection,
} from './sections';
export { SectionForm, hasSectionForm, type SectionFormHandle, type SectionFormProps } from './SectionForm';
export { isProfileKey } from './profileKeys';
export { UploadBoxContext, type UploadBoxProps } from './catalogue/PanelView';
export { BoxDocumentsContext, type BoxDocumentMove, type MoveBoxDocuments } from './catalogue/boxDocuments';
