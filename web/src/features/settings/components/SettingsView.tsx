import { Database, Shield, User, Users, type LucideIcon } from 'lucide-react';
import { useId, useRef, useState, type KeyboardEvent } from 'react';
import { FamilyGroupPanel } from '@/features/family';
import { hasPin } from '@/features/lock';
import type { ApiUser } from '@/lib/api/client';
import { cn } from '@/lib/utils';
import { leaveDeletedAccount } from '../api/account';
import { useSettingsRecord } from '../model/useSettingsRecord';
import { AccountTab } from './AccountTab';
import { DataTab } from './DataTab';
import { SecurityTab } from './SecurityTab';

type TabId = 'account' | 'family' | 'security' | 'data';

const TABS: readonly { id: TabId; title: string; icon: LucideIcon }[] = [
  { id: 'account', title: 'Account', icon: User },
  { id: 'family', title: 'Family', icon: Users },
  { id: 'security', title: 'Security', icon: Shield },
  { id: 'data', title: 'Data', icon: Database },
];

export interface SettingsViewProps {
  user: ApiUser | null;
}

/** The person's preferences, lock PIN and biometric sign-in, storage mode, family group and account. */
export function SettingsView({ user }: SettingsViewProps) {
  const [tab, setTab] = useState<TabId>('account');
  const [pinSet, setPinSet] = useState(() => hasPin());
  const settings = useSettingsRecord(user, hasPin);
  const buttons = useRef<(HTMLButtonElement | null)[]>([]);
  const baseId = useId();

  // The tab list as the arrow keys, Home and End move through it.
  const onTabKey = (event: KeyboardEvent, index: number) => {
    const last = TABS.length - 1;
    const next =
      event.key === 'ArrowRight' ? (index + 1) % TABS.length
      : event.key === 'ArrowLeft' ? (index + last) % TABS.length
      : event.key === 'Home' ? 0
      : event.key === 'End' ? last
      : null;
    if (next === null) return;
    event.preventDefault();
    setTab(TABS[next].id);
    buttons.current[next]?.focus();
  };

  return (
    <div className="mx-auto flex max-w-4xl flex-col gap-6 p-6">
      <h1 className="text-2xl font-semibold">Settings</h1>
      <div role="tablist" aria-label="Settings" className="flex gap-1 rounded-lg bg-muted p-1">
        {TABS.map((entry, index) => {
          const Icon = entry.icon;
          const selected = entry.id === tab;
          return (
            <button
              key={entry.id}
              ref={(element) => {
                buttons.current[index] = element;
              }}
              type="button"
              role="tab"
              id={`${baseId}-${entry.id}-tab`}
              aria-controls={`${baseId}-${entry.id}-panel`}
              aria-selected={selected}
              aria-label={entry.title}
              tabIndex={selected ? 0 : -1}
              onClick={() => setTab(entry.id)}
              onKeyDown={(event) => onTabKey(event, index)}
              className={cn(
                'flex flex-1 items-center justify-center gap-2 rounded-md px-3 py-2 text-sm font-medium transition-colors',
                'focus-visible:outline-none focus-visible:ring-2 focus-visible:ring-ring',
                selected ? 'bg-card shadow-sm' : 'text-muted-foreground hover:text-foreground',
              )}
            >
              <Icon className="h-4 w-4" aria-hidden />
              <span className="hidden sm:inline">{entry.title}</span>
            </button>
          );
        })}
      </div>
      <div
        key={tab}
        role="tabpanel"
        id={`${baseId}-${tab}-panel`}
        aria-labelledby={`${baseId}-${tab}-tab`}
        className="ql-fade-in"
      >
        {tab === 'account' && <AccountTab settings={settings} />}
        {tab === 'family' && <FamilyGroupPanel />}
        {tab === 'security' && <SecurityTab settings={settings} pinSet={pinSet} onPinChange={setPinSet} />}
        {tab === 'data' && <DataTab settings={settings} onAccountDeleted={() => void leaveDeletedAccount()} />}
      </div>
    </div>
  );
}
