// "Download": a stored file's bytes handed to the web view as a download of
// an object address. In the app window the shell saves it into the download
// folder under a name that overwrites nothing and reports where it went
// with the event "download://finished" ({url, path} or {url, error}); a
// browser (the devbridge) saves it its own way.
import { nativeBridge, readFileBytes, type Identifier } from '@/lib/native/bridge';
import { listen } from '@/lib/native/shell';

export const DOWNLOAD_EVENT = 'download://finished';

interface DownloadReport {
  url?: unknown;
  path?: unknown;
  error?: unknown;
}

/** How long a browser keeps the object address after the download started. */
const BROWSER_URL_LIFETIME_MS = 60_000;

function clickDownload(url: string, name: string): void {
  const anchor = document.createElement('a');
  anchor.href = url;
  anchor.download = name;
  anchor.style.display = 'none';
  document.body.appendChild(anchor);
  anchor.click();
  anchor.remove();
}

/**
 * Downloads a stored file under `name`. Answers the path it was saved to in
 * the app window, null elsewhere; fails with the reason when it was not saved.
 */
export async function downloadStoredFile(fileId: Identifier, name: string, mime: string): Promise<string | null> {
  const bytes = await readFileBytes(fileId);
  const url = URL.createObjectURL(new Blob([bytes as BlobPart], { type: mime || 'application/octet-stream' }));
  if (nativeBridge().kind !== 'app-window') {
    clickDownload(url, name);
    setTimeout(() => URL.revokeObjectURL(url), BROWSER_URL_LIFETIME_MS);
    return null;
  }
  let settle: (report: DownloadReport) => void = () => {};
  const reported = new Promise<DownloadReport>((resolve) => {
    settle = resolve;
  });
  const stop = await listen<DownloadReport>(DOWNLOAD_EVENT, (event) => {
    if (event.payload?.url === url) settle(event.payload);
  }).catch((error: unknown) => {
    URL.revokeObjectURL(url);
    throw error;
  });
  try {
    clickDownload(url, name);
    const report = await reported;
    if (typeof report.path === 'string') return report.path;
    throw new Error(typeof report.error === 'string' ? report.error : 'The download did not finish');
  } finally {
    stop();
    URL.revokeObjectURL(url);
  }
}
