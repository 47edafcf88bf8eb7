export { DocumentsView, type DocumentsViewProps } from './components/DocumentsView';
export { DocumentUploadBox, type DocumentUploadBoxProps } from './components/DocumentUploadBox';
export { moveBoxDocuments } from './api/boxDocuments';
export {
  createFolder,
  deleteFile,
  deleteFolder,
  ensureCategoryFolder,
  listFiles,
  listFolders,
  moveFile,
  openFileInSystem,
  readFileBytes,
  renameFiles,
  renameFolder,
  saveUpload,
  updateFileMetadata,
  type FileRename,
  type Folder,
  type SavedFile,
} from './api/files';
export { pickBoxFile } from './model/uploadBox';
export {
  CLOUD_ENCRYPTION_DESKTOP_ONLY,
  DocumentsServiceContext,
  encryptDocumentForCloud,
  type DocumentsService,
  type EncryptedDocument,
} from './api/cloudCopy';
export { readFileMetadata, type FileMetadata, type ImportantDate } from './model/metadata';
