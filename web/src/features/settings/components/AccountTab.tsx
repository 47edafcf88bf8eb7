import { useId } from 'react';
import { Input, Label } from '@/components/ui/input';
import { useTheme, type Theme } from '@/features/theme';
import type { SettingsRecord } from '../model/useSettingsRecord';
import { SettingSelect, SettingsCard, SettingSwitch } from './controls';

const THEMES = [
  { value: 'light', label: 'Light' },
  { value: 'dark', label: 'Dark' },
];
const FONT_SIZES = [
  { value: 'small', label: 'Small' },
  { value: 'medium', label: 'Medium' },
  { value: 'large', label: 'Large' },
];
const LANGUAGES = [
  { value: 'en', label: 'English' },
  { value: 'es', label: 'Spanish' },
  { value: 'fr', label: 'French' },
  { value: 'de', label: 'German' },
];

export function AccountTab({ settings }: { settings: SettingsRecord }) {
  const { record, change } = settings;
  const { theme, setTheme } = useTheme();
  const ids = { first: useId(), last: useId(), email: useId(), emailNote: useId() };
  return (
    <div className="flex flex-col gap-6">
      <SettingsCard title="Profile">
        <div className="grid gap-4 sm:grid-cols-2">
          <div className="flex flex-col gap-2">
            <Label htmlFor={ids.first}>First Name</Label>
            <Input id={ids.first} placeholder="First name" value={record.firstName} onChange={(event) => change('firstName', event.target.value)} />
          </div>
          <div className="flex flex-col gap-2">
            <Label htmlFor={ids.last}>Last Name</Label>
            <Input id={ids.last} placeholder="Last name" value={record.lastName} onChange={(event) => change('lastName', event.target.value)} />
          </div>
        </div>
        <div className="flex flex-col gap-2">
          <Label htmlFor={ids.email}>Email Address</Label>
          <Input id={ids.email} type="email" disabled value={record.email} aria-describedby={ids.emailNote} />
          <p id={ids.emailNote} className="text-xs text-muted-foreground">
            Email synced with account
          </p>
        </div>
      </SettingsCard>
      <SettingsCard title="Appearance">
        <div className="grid gap-4 sm:grid-cols-3">
          <SettingSelect label="Theme" value={theme} options={THEMES} onChange={(value) => setTheme(value as Theme)} />
          <SettingSelect label="Font Size" value={record.fontSize} options={FONT_SIZES} onChange={(value) => change('fontSize', value)} />
          <SettingSelect label="Language" value={record.language} options={LANGUAGES} onChange={(value) => change('language', value)} />
        </div>
        <SettingSwitch label="Compact" checked={Boolean(record.compactMode)} onCheckedChange={(on) => change('compactMode', on)} />
      </SettingsCard>
    </div>
  );
}
