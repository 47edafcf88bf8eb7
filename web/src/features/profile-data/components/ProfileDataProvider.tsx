import { createContext, useCallback, useContext, useMemo, useState, type ReactNode } from 'react';
import {
  addManual,
  joined,
  removeManual,
  setSource,
  type SourceLists,
  type StatementItem,
} from '../model/profileData';
import { STORED_SOURCES } from '../model/storedSources';

type NewItem = Omit<StatementItem, 'source' | 'id'> & { id?: string };

export interface ProfileDataValue {
  assets: StatementItem[];
  liabilities: StatementItem[];
  setAssetSource(source: string, items: Omit<StatementItem, 'source'>[]): void;
  setLiabilitySource(source: string, items: Omit<StatementItem, 'source'>[]): void;
  addManualAsset(item: NewItem): void;
  removeManualAsset(id: string): void;
  addManualLiability(item: NewItem): void;
  removeManualLiability(id: string): void;
  /** Sets every source the profile's forms publish from a stored profile. */
  publishStored(profile: Readonly<Record<string, unknown>>): void;
}

const ProfileDataContext = createContext<ProfileDataValue | null>(null);

export function ProfileDataProvider({ children }: { children: ReactNode }) {
  const [assetLists, setAssetLists] = useState<SourceLists>(() => new Map());
  const [liabilityLists, setLiabilityLists] = useState<SourceLists>(() => new Map());

  const setAssetSource = useCallback((source: string, items: Omit<StatementItem, 'source'>[]) => {
    setAssetLists((lists) => setSource(lists, source, items));
  }, []);
  const setLiabilitySource = useCallback((source: string, items: Omit<StatementItem, 'source'>[]) => {
    setLiabilityLists((lists) => setSource(lists, source, items));
  }, []);
  const addManualAsset = useCallback((item: NewItem) => setAssetLists((l) => addManual(l, 'manual:asset', item)), []);
  const removeManualAsset = useCallback((id: string) => setAssetLists((l) => removeManual(l, 'manual:asset', id)), []);
  const addManualLiability = useCallback(
    (item: NewItem) => setLiabilityLists((l) => addManual(l, 'manual:liability', item)),
    [],
  );
  const removeManualLiability = useCallback(
    (id: string) => setLiabilityLists((l) => removeManual(l, 'manual:liability', id)),
    [],
  );

  const publishStored = useCallback((profile: Readonly<Record<string, unknown>>) => {
    for (const stored of STORED_SOURCES) {
      const set = stored.side === 'assets' ? setAssetLists : setLiabilityLists;
      const items = stored.entries(profile);
      set((lists) => setSource(lists, stored.source, items));
    }
  }, []);

  const assets = useMemo(() => joined(assetLists), [assetLists]);
  const liabilities = useMemo(() => joined(liabilityLists), [liabilityLists]);
  const value = useMemo<ProfileDataValue>(
    () => ({
      assets,
      liabilities,
      setAssetSource,
      setLiabilitySource,
      addManualAsset,
      removeManualAsset,
      addManualLiability,
      removeManualLiability,
      publishStored,
    }),
    [
      assets,
      liabilities,
      setAssetSource,
      setLiabilitySource,
      addManualAsset,
      removeManualAsset,
      addManualLiability,
      removeManualLiability,
      publishStored,
    ],
  );
  return <ProfileDataContext.Provider value={value}>{children}</ProfileDataContext.Provider>;
}

export function useProfileData(): ProfileDataValue {
  const value = useContext(ProfileDataContext);
  if (!value) throw new Error('useProfileData must be used within a ProfileDataProvider');
  return value;
}
