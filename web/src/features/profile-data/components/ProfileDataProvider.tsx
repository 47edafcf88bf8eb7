import { createContext, useCallback, useContext, useEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import { toast } from 'sonner';
import { errorText } from '@/lib/errors';
import { MANUAL_ASSET, MANUAL_LIABILITY, manualItemsRecord, manualItemsText, parseManualItems } from '../model/manualItems';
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
  /**
   * Reads the manual items kept on this computer into the lists, once per
   * page (again after a failure). The views that show them call it when
   * they open; until the items have been read, no change of them is written.
   */
  loadManualItems(): void;
}

const ProfileDataContext = createContext<ProfileDataValue | null>(null);

/**
 * The lists with the kept manual items of one side: the kept ones first,
 * then any added on this page before they were read. A source that is new
 * to the lists goes after the profile's own sources (empty until
 * published), so that the joined lists keep the order they had before the
 * reload.
 */
function withKeptManual(lists: SourceLists, side: 'assets' | 'liabilities', source: string, kept: readonly StatementItem[]): SourceLists {
  const added = (lists.get(source) ?? []).filter((item) => !kept.some((own) => own.id === item.id));
  if (kept.length === 0) return lists;
  const next = new Map(lists);
  if (!next.has(source)) {
    for (const stored of STORED_SOURCES) if (stored.side === side && !next.has(stored.source)) next.set(stored.source, []);
  }
  next.set(source, [...kept, ...added]);
  return next;
}

/** The record's text for the manual lists: null when there are none. */
function manualText(assets: readonly StatementItem[], liabilities: readonly StatementItem[]): string | null {
  return assets.length === 0 && liabilities.length === 0 ? null : manualItemsText({ assets: [...assets], liabilities: [...liabilities] });
}

interface ManualRecordState {
  phase: 'unread' | 'reading' | 'read';
  /** The text last kept (as the lists write it), or undefined when unknown. */
  kept: string | null | undefined;
}

export function ProfileDataProvider({ children }: { children: ReactNode }) {
  const [assetLists, setAssetLists] = useState<SourceLists>(() => new Map());
  const [liabilityLists, setLiabilityLists] = useState<SourceLists>(() => new Map());
  const record = useRef<ManualRecordState>({ phase: 'unread', kept: undefined });
  const [manualRead, setManualRead] = useState(false);

  const loadManualItems = useCallback(() => {
    const state = record.current;
    if (state.phase !== 'unread') return;
    state.phase = 'reading';
    manualItemsRecord.read().then(
      (text) => {
        const parsed = parseManualItems(text);
        const items = parsed.ok ? parsed.items : { assets: [], liabilities: [] };
        // An unreadable record is set aside at the first change, never written over.
        if (!parsed.ok) console.error('The manual statement items could not be read:', parsed.error);
        state.kept = manualText(items.assets, items.liabilities);
        setAssetLists((lists) => withKeptManual(lists, 'assets', MANUAL_ASSET, items.assets));
        setLiabilityLists((lists) => withKeptManual(lists, 'liabilities', MANUAL_LIABILITY, items.liabilities));
        state.phase = 'read';
        setManualRead(true);
      },
      (error: unknown) => {
        state.phase = 'unread';
        console.error('The manual statement items could not be read:', errorText(error));
        toast.error('Your manual items could not be read', {
          description: `${errorText(error)}. Items you add now stay on this page and are saved once the kept ones can be read.`,
        });
      },
    );
  }, []);

  // Every change of the manual lists is kept at once, once the kept items
  // have been read; lists equal to what is kept need no write.
  const manualAssets = assetLists.get(MANUAL_ASSET);
  const manualLiabilities = liabilityLists.get(MANUAL_LIABILITY);
  useEffect(() => {
    const state = record.current;
    if (!manualRead) return;
    const text = manualText(manualAssets ?? [], manualLiabilities ?? []);
    if (text === state.kept) return;
    state.kept = text;
    manualItemsRecord.update(() => text).catch((error: unknown) => {
      state.kept = undefined;
      console.error('The manual statement items could not be kept:', errorText(error));
      toast.error('Your manual items could not be saved on this computer', {
        description: `${errorText(error)}. They stay on this page until it is reloaded; change them again to retry.`,
      });
    });
  }, [manualAssets, manualLiabilities, manualRead]);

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
      loadManualItems,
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
      loadManualItems,
    ],
  );
  return <ProfileDataContext.Provider value={value}>{children}</ProfileDataContext.Provider>;
}

export function useProfileData(): ProfileDataValue {
  const value = useContext(ProfileDataContext);
  if (!value) throw new Error('useProfileData must be used within a ProfileDataProvider');
  return value;
}
