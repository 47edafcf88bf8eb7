import { Download, X } from 'lucide-react';
import { useEffect, useState } from 'react';
import { Button } from '@/components/ui/button';
import { errorText } from '@/lib/errors';
import { nativeBridge } from '@/lib/native/bridge';
import { checkForUpdate, type ShellUpdate } from '@/lib/native/shell';

/** Offers an update from the update feed, once per page load. */
export function UpdateBanner() {
  const [update, setUpdate] = useState<ShellUpdate | null>(null);
  const [hidden, setHidden] = useState(false);
  const [installing, setInstalling] = useState(false);
  const [installed, setInstalled] = useState(false);

  useEffect(() => {
    if (!nativeBridge().inAppWindow) return;
    let live = true;
    checkForUpdate()
      .then((found) => {
        if (live && found) setUpdate(found);
      })
      .catch((error) => console.warn('Update check failed:', errorText(error)));
    return () => {
      live = false;
    };
  }, []);

  if (!update || hidden) return null;

  // The shell offers no relaunch: once the new version is in place the
  // banner asks the user to restart Quillory.
  const onUpdate = async () => {
    setInstalling(true);
    try {
      await update.downloadAndInstall(() => {});
      setInstalled(true);
    } catch (error) {
      console.error('Update failed:', errorText(error));
      setInstalling(false);
    }
  };

  return (
    <div role="status" className="fixed bottom-4 right-4 z-50 w-80 rounded-xl border bg-card p-4 shadow-lg">
      <div className="flex items-start gap-3">
        <Download className="mt-0.5 h-5 w-5 text-primary" />
        <div className="flex-1">
          <p className="font-semibold">Update Available!</p>
          {installed ? (
            <p className="text-sm text-muted-foreground">{`Version ${update.version} is installed. Restart Quillory to use it.`}</p>
          ) : (
            <p className="text-sm text-muted-foreground">{`Version ${update.version} is ready to install`}</p>
          )}
          {!installed && (
            <div className="mt-3 flex items-center gap-2">
              <Button size="sm" disabled={installing} onClick={onUpdate}>
                {installing ? 'Downloading...' : 'Update Now'}
              </Button>
              <Button size="sm" variant="link" onClick={() => setHidden(true)}>
                Remind me later
              </Button>
            </div>
          )}
        </div>
        {installed && (
          <button aria-label="Close" onClick={() => setHidden(true)} className="opacity-70 hover:opacity-100">
            <X className="h-4 w-4" />
          </button>
        )}
      </div>
    </div>
  );
}
