/**
 * The message the print page posts to the page that framed it (the editor's
 * print dialog) once the stored profile is on it.
 */
export const PRINT_READY_MESSAGE = 'quillory:print-ready';

/**
 * The message the print page posts to the page that framed it when the
 * stored profile could not be read: `{ type, error }`, where `error` is the
 * text the read failed with. The page is then not printed.
 */
export const PRINT_FAILED_MESSAGE = 'quillory:print-failed';
