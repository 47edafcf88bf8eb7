// Build settings of the web interface. Both come from the environment of the
// build (Vite's VITE_* variables) and are fixed into the bundle; nothing is
// read at run time.

/** Origin of the cloud service; every REST path is appended to it. */
export const SERVICE_BASE_URL: string = (import.meta.env.VITE_API_BASE || 'http://localhost:4001').replace(/\/+$/, '');

/**
 * The `source` value with which a provider sign-in started in the app window
 * asks the service to hand the tokens back through the quillory:// deep link.
 */
export const DESKTOP_MARKER: string = import.meta.env.VITE_DESKTOP_MARKER || 'quillory-desktop';

export const PRODUCT_NAME = 'Quillory';

/** The URL scheme under which the program's window serves the stored pages. */
export const PAGE_SCHEME = 'quillory-app:';
