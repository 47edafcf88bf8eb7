import { useEffect, useState } from 'react';
import { useSearchParams } from 'react-router';
import { loadProfileResult } from '@/features/profile-store';
import { PRINT_FAILED_MESSAGE, PRINT_READY_MESSAGE } from '../model/readyMessage';
import { parseSections, sectionRows, sectionTitle } from '../model/printRows';

// A plain A4 document, the same on screen and on paper.
const PRINT_STYLE = `
@page { size: A4; margin: 16mm; }
.print-container { display: flow-root; background: #fff; color: #111; min-height: 100vh; font-family: ui-sans-serif, system-ui, -apple-system, "Segoe UI", Roboto, "Helvetica Neue", Arial, sans-serif; }
.print-container .doc { max-width: 800px; margin: 0 auto; padding: 0 16px 32px; }
.print-container .title { text-align: center; font-weight: 700; font-size: 26px; margin: 8mm 0 0; }
.print-container .subtitle { text-align: center; color: #555; font-size: 12px; margin: 2mm 0 10mm; }
.print-container .section { break-inside: avoid; page-break-inside: avoid; margin: 10mm 0 8mm; }
.print-container .section h2 { font-weight: 700; font-size: 16px; margin: 0 0 4mm; }
.print-container .row { display: grid; grid-template-columns: 220px 1fr; column-gap: 8px; padding: 3px 0; }
.print-container .label { font-weight: 600; }
.print-container .value { overflow-wrap: anywhere; word-break: break-word; }
.print-container .rule { height: 2px; background: rgb(17 17 17 / 0.12); border: 0; margin: 6mm 0 2mm; }
.print-container .pill { display: inline-block; border-radius: 9999px; background: #f3f4f6; color: #374151; font-size: 11px; padding: 2px 8px; }
.print-container .error { font-weight: 600; color: #b91c1c; margin: 10mm 0 0; }
.print-container .no-print { display: flex; justify-content: center; margin-top: 8mm; }
.print-container .no-print button { border: 1px solid #d1d5db; border-radius: 6px; padding: 6px 16px; background: #fff; color: #111; font-size: 14px; cursor: pointer; }
@media print {
  .no-print { display: none !important; }
  body { background: #fff; }
  /* As tall as what it prints: a screen's height (which is not the page's), or space after the last section, prints a blank last page. */
  .print-container { min-height: 0; }
  .print-container .doc { padding-bottom: 0; }
  .print-container .section:last-of-type { margin-bottom: 0; }
}
`;

type Read = { kind: 'reading' } | { kind: 'read'; profile: Record<string, unknown> } | { kind: 'failed'; error: string };

/**
 * The page "/print": the stored profile's chosen sections, each a heading
 * and one row per stored field. It tells whoever prints it when the profile
 * is on it (data-print-ready, and a message to the page that framed it), or
 * that it could not be read (data-print-error with the read's error text, a
 * line on the page in place of the sections, and a message): then nothing
 * is printed.
 */
export function PrintPage() {
  const [params] = useSearchParams();
  const [read, setRead] = useState<Read>({ kind: 'reading' });
  const [generatedAt] = useState(() => new Date());
  const sections = parseSections(params.get('sections'));

  useEffect(() => {
    let live = true;
    void loadProfileResult().then((result) => {
      if (!live) return;
      // Nothing stored yet prints "No data" everywhere.
      if (result.ok) setRead({ kind: 'read', profile: result.profile ?? {} });
      else setRead({ kind: 'failed', error: result.error });
    });
    return () => {
      live = false;
    };
  }, []);

  // Tell the page that framed this one (the editor's print dialog) how the read ended.
  useEffect(() => {
    if (read.kind === 'reading' || window.parent === window) return;
    const message = read.kind === 'read' ? { type: PRINT_READY_MESSAGE } : { type: PRINT_FAILED_MESSAGE, error: read.error };
    window.parent.postMessage(message, window.location.origin);
  }, [read]);

  const profile = read.kind === 'read' ? read.profile : null;
  return (
    // data-print-ready: the stored profile is on the page (the window's print view waits for it);
    // data-print-error: it could not be read, and why.
    <main
      className="print-container"
      data-print-ready={read.kind === 'read' ? 'true' : undefined}
      data-print-error={read.kind === 'failed' ? read.error : undefined}
    >
      <style>{PRINT_STYLE}</style>
      <div className="doc">
        <h1 className="title">Information Profile</h1>
        <p className="subtitle">Generated on {generatedAt.toLocaleString()}</p>
        {read.kind === 'failed' ? (
          <p className="error" role="alert">
            The stored profile could not be read: {read.error}
          </p>
        ) : (
          sections.map((id, index) => {
            const rows = profile ? sectionRows(profile, id) : [];
            return (
              <section key={`${id}-${index}`} className="section" data-section={id}>
                <h2>{sectionTitle(id)}</h2>
                {rows.length === 0 ? (
                  <span className="pill">No data</span>
                ) : (
                  <div className="grid">
                    {rows.map((row) => (
                      <div key={row.key} className="row">
                        <div className="label">{row.label}</div>
                        <div className="value">{row.value}</div>
                      </div>
                    ))}
                  </div>
                )}
                <hr className="rule" />
              </section>
            );
          })
        )}
        {read.kind !== 'failed' && (
          <div className="no-print">
            <button type="button" onClick={() => window.print()}>
              Print
            </button>
          </div>
        )}
      </div>
    </main>
  );
}
