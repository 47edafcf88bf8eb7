/// <reference types="vite/client" />

interface ImportMetaEnv {
  /** Origin of the cloud service, e.g. https://api.example.com (no trailing slash). */
  readonly VITE_API_BASE?: string;
  /** Value of `source` with which a provider sign-in started in the app window asks for the deep link. */
  readonly VITE_DESKTOP_MARKER?: string;
}

interface ImportMeta {
  readonly env: ImportMetaEnv;
}
