/**
 * The message the print page posts to the page that framed it (the editor's
 * print dialog) once the stored profile is on it.
 */
export const PRINT_READY_MESSAGE = 'quillory:print-ready';
