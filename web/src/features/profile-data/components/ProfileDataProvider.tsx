import { createContext, useCallback, useContext, useEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import { toast } from 'sonner';
import { localGet } from '@/lib/storage';
import { MANUAL_ASSET, MANUAL_ITEMS_KEY, MANUAL_LIABILITY, manualItemsText, parseManualItems } from '../model/manualItems';
import {
  addManual,
  joined,
  removeManual,
  setSource,
  type SourceLists,
  type StatementItem,
} from '../model/profileData';
import { STORED_SOURCES, storedSourceLists } from '../model/storedSources';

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

/**
 * The lists a page starts with: the manual items kept on this computer,
 * after the profile's own sources (empty until published), so that the
 * joined lists keep the order they had before the reload.
 */
function startLists(): { assets: SourceLists; liabilities: SourceLists; unreadable: string | null } {
  const text = localGet(MANUAL_ITEMS_KEY);
  const parsed = parseManualItems(text);
  if (!parsed.ok) {
    console.error('The manual statement items could not be read:', parsed.error);
    return { assets: new Map(), liabilities: new Map(), unreadable: text };
  }
  const lists = (side: 'assets' | 'liabilities', source: string, items: StatementItem[]): SourceLists => {
    if (items.length === 0) return new Map();
    const map = new Map<string, StatementItem[]>();
    for (const stored of STORED_SOURCES) if (stored.side === side) map.set(stored.source, []);
    map.set(source, items);
    return map;
  };
  return {
    assets: lists('assets', MANUAL_ASSET, parsed.items.assets),
    liabilities: lists('liabilities', MANUAL_LIABILITY, parsed.items.liabilities),
    unreadable: null,
  };
}

/** Keeps the manual items; a record that could not be read is set aside, never written over. */
function keepManualItems(assets: StatementItem[], liabilities: StatementItem[], unreadable: string | null): void {
  try {
    if (unreadable !== null) window.localStorage.setItem(`${MANUAL_ITEMS_KEY}-unreadable`, unreadable);
    if (assets.length === 0 && liabilities.length === 0) window.localStorage.removeItem(MANUAL_ITEMS_KEY);
    else window.localStorage.setItem(MANUAL_ITEMS_KEY, manualItemsText({ assets, liabilities }));
  } catch (error) {
    console.error('The manual statement items could not be kept:', error);
    toast.error('Your manual items could not be saved on this computer', {
      description: 'Local storage is full or turned off: they will be gone after a reload. Free some space and add them again.',
    });
  }
}

export function ProfileDataProvider({ children }: { children: ReactNode }) {
  const [start] = useState(startLists);
  const [assetLists, setAssetLists] = useState<SourceLists>(start.assets);
  const [liabilityLists, setLiabilityLists] = useState<SourceLists>(start.liabilities);

  // Every change of the manual lists is kept at once; the lists the page
  // started with need no write.
  const manualAssets = assetLists.get(MANUAL_ASSET);
  const manualLiabilities = liabilityLists.get(MANUAL_LIABILITY);
  const kept = useRef({ assets: manualAssets, liabilities: manualLiabilities, unreadable: start.unreadable });
  useEffect(() => {
    const last = kept.current;
    if (manualAssets === last.assets && manualLiabilities === last.liabilities) return;
    keepManualItems([...(manualAssets ?? [])], [...(manualLiabilities ?? [])], last.unreadable);
    kept.current = { assets: manualAssets, liabilities: manualLiabilities, unreadable: null };
  }, [manualAssets, manualLiabilities]);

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
    for (const [side, set] of [
      ['assets', setAssetLists],
      ['liabilities', setLiabilityLists],
    ] as const) {
      for (const [source, items] of storedSourceLists(profile, side)) set((lists) => setSource(lists, source, items));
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
