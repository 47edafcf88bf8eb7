import { createContext, useContext, useEffect, useMemo, useState, type ReactNode } from 'react';
import { INITIAL_SYNC_STATUS, SyncStatusMachine, type SyncStatusState } from '../model/syncStatus';

export interface SyncStatusValue extends SyncStatusState {
  setSavingLocal(saving: boolean): void;
  setSyncingCloud(syncing: boolean): void;
  setLastCloudSync(at: Date | null): void;
}

const SyncStatusContext = createContext<SyncStatusValue | null>(null);

export function SyncStatusProvider({ children }: { children: ReactNode }) {
  const [state, setState] = useState<SyncStatusState>(INITIAL_SYNC_STATUS);
  const [machine] = useState(() => new SyncStatusMachine(setState));
  useEffect(() => () => machine.dispose(), [machine]);
  const value = useMemo<SyncStatusValue>(
    () => ({
      ...state,
      setSavingLocal: (saving) => machine.setSavingLocal(saving),
      setSyncingCloud: (syncing) => machine.setSyncingCloud(syncing),
      setLastCloudSync: (at) => machine.setLastCloudSync(at),
    }),
    [state, machine],
  );
  return <SyncStatusContext.Provider value={value}>{children}</SyncStatusContext.Provider>;
}

export function useSyncStatus(): SyncStatusValue {
  const value = useContext(SyncStatusContext);
  if (!value) throw new Error('useSyncStatus must be used within SyncStatusProvider');
  return value;
}
