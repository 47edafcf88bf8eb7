// The network as the web view sees it: whether it is online now, and the
// window's `online` and `offline` events, heard by one pair of listeners for
// the whole page that tells everyone who subscribed (the header's status,
// the offline rule, the cloud copies' uploads), in the order they did.
import { useEffect, useState } from 'react';

/** Whether the web view is online now (online where it cannot tell). */
export function isOnline(): boolean {
  return typeof navigator === 'undefined' ? true : navigator.onLine;
}

/** Told `true` on the window's `online` event and `false` on its `offline` event. */
export type NetworkListener = (online: boolean) => void;

const listeners = new Set<NetworkListener>();
let listening = false;

function tell(online: boolean): void {
  for (const listener of [...listeners]) listener(online);
}

/** Hears the window's network events from now on; answers the function that stops it. */
export function onNetworkChange(listener: NetworkListener): () => void {
  if (!listening) {
    listening = true;
    window.addEventListener('online', () => tell(true));
    window.addEventListener('offline', () => tell(false));
  }
  // Each subscription is its own, also when one function subscribes twice.
  const own: NetworkListener = (online) => listener(online);
  listeners.add(own);
  return () => void listeners.delete(own);
}

/** Whether the computer is online: as the web view says when the component mounts, then as its events say. */
export function useOnline(): boolean {
  const [online, setOnline] = useState(isOnline);
  useEffect(() => onNetworkChange(setOnline), []);
  return online;
}
