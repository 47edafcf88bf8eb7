import { KeyRound } from 'lucide-react';
import { useEffect, useState } from 'react';
import { toast } from 'sonner';
import { Badge } from '@/components/ui/badge';
import { Button } from '@/components/ui/button';
import { idleTimeoutMinutes, IDLE_TIMEOUT_CHOICES, PinSetupDialog, removePin } from '@/features/lock';
import { secureStore } from '@/lib/api/api';
import { REFRESH_TOKEN_KEY } from '@/lib/api/client';
import { disableBiometricLogin, enableBiometricLogin, isBiometricLoginAvailable } from '@/lib/native/biometric';
import { nativeBridge } from '@/lib/native/bridge';
import type { SettingsRecord } from '../model/useSettingsRecord';
import { SettingSelect, SettingsCard, SettingSwitch, type SelectOption } from './controls';

const TIMEOUT_OPTIONS: readonly SelectOption[] = [
  { value: '0', label: 'Disabled' },
  { value: '5', label: '5 minutes' },
  { value: '15', label: '15 minutes' },
  { value: '30', label: '30 minutes' },
  { value: '60', label: '1 hour' },
];

/** The offered choices, and the stored value among them when it is another (as the idle lock reads it). */
export function timeoutOptions(stored: string): readonly SelectOption[] {
  if (TIMEOUT_OPTIONS.some((option) => option.value === stored)) return TIMEOUT_OPTIONS;
  const minutes = idleTimeoutMinutes(stored);
  const label = (IDLE_TIMEOUT_CHOICES as readonly string[]).includes(stored) ? `${minutes} minutes` : `${minutes} minutes (default)`;
  return [...TIMEOUT_OPTIONS, { value: stored, label }];
}

function BiometricSwitch() {
  const [on, setOn] = useState(false);
  const [busy, setBusy] = useState(false);

  useEffect(() => {
    let live = true;
    void isBiometricLoginAvailable().then((available) => {
      if (live) setOn(available);
    });
    return () => {
      live = false;
    };
  }, []);

  const toggle = async (next: boolean) => {
    setBusy(true);
    try {
      if (!next) {
        if (await disableBiometricLogin()) {
          setOn(false);
          toast.success('Biometric authentication disabled');
        } else {
          toast.error('Failed to disable biometric authentication', {
            description: 'The sign-in kept for your fingerprint could not be removed from your keyring. Make sure the keyring is unlocked, then try again.',
          });
        }
        return;
      }
      const refreshToken = await secureStore.get(REFRESH_TOKEN_KEY);
      if (!refreshToken) {
        toast.error('No active session found. Please log in again to enable biometric authentication.');
        return;
      }
      const progress = toast.loading('Setting up biometric authentication...');
      let enabled: boolean;
      try {
        enabled = await enableBiometricLogin(refreshToken);
      } finally {
        toast.dismiss(progress);
      }
      if (enabled) {
        setOn(true);
        toast.success('Biometric authentication enabled! You can now log in with Touch ID/Windows Hello.');
      } else {
        toast.error('Failed to enable biometric authentication', {
          description: 'Check that a fingerprint reader is connected, one of your fingers is enrolled and your keyring is unlocked, then try again.',
        });
      }
    } catch {
      toast.error('Failed to toggle biometric authentication. Make sure you are logged in.');
    } finally {
      setBusy(false);
    }
  };

  return (
    <SettingSwitch
      label="Biometric Login"
      description="Unlock Quillory and sign in with your fingerprint"
      checked={on}
      disabled={busy}
      onCheckedChange={(next) => void toggle(next)}
    />
  );
}

export function SecurityTab({ settings, pinSet, onPinChange }: { settings: SettingsRecord; pinSet: boolean; onPinChange(set: boolean): void }) {
  const { record, change } = settings;
  const [pinDialog, setPinDialog] = useState(false);

  const confirmRemove = () => {
    toast('Remove lock PIN?', {
      description: 'This will disable session timeout. Are you sure?',
      action: {
        label: 'Remove',
        onClick: () => {
          removePin();
          onPinChange(false);
          change('sessionTimeout', '0');
          toast.success('Lock PIN removed successfully.');
        },
      },
      cancel: { label: 'Cancel', onClick: () => {} },
    });
  };

  return (
    <div className="flex flex-col gap-6">
      <SettingsCard title="Security">
        <SettingSwitch
          label="Two-Factor Auth"
          description="Add an extra layer of security to your account"
          checked={Boolean(record.twoFactorEnabled)}
          onCheckedChange={(on) => change('twoFactorEnabled', on)}
        />
        {nativeBridge().inAppWindow && <BiometricSwitch />}
        <div className="flex flex-wrap items-center justify-between gap-3 rounded-lg border p-4">
          <div className="flex items-center gap-3">
            <KeyRound className="h-5 w-5 text-muted-foreground" aria-hidden />
            <div>
              <p className="flex items-center gap-2 text-sm font-medium">
                Lock PIN
                {pinSet && <Badge muted={false} className="border-green-200 bg-green-50 text-green-700">Active</Badge>}
              </p>
              <p className="text-sm text-muted-foreground">Asked for when Quillory locks after inactivity</p>
            </div>
          </div>
          <div className="flex gap-2">
            <Button variant="outline" onClick={() => setPinDialog(true)}>
              {pinSet ? 'Change' : 'Set PIN'}
            </Button>
            {pinSet && (
              <Button variant="outline" onClick={confirmRemove}>
                Remove
              </Button>
            )}
          </div>
        </div>
        <SettingSelect
          label="Session Timeout"
          value={record.sessionTimeout}
          options={timeoutOptions(record.sessionTimeout)}
          disabled={!pinSet}
          hint={pinSet ? undefined : 'Set PIN to enable'}
          onChange={(value) => change('sessionTimeout', value)}
        />
      </SettingsCard>
      <SettingsCard title="Notifications">
        <SettingSwitch
          label="Email Notifications"
          checked={Boolean(record.emailNotifications)}
          onCheckedChange={(on) => change('emailNotifications', on)}
        />
        <SettingSwitch label="Push Notifications" checked={Boolean(record.pushNotifications)} onCheckedChange={(on) => change('pushNotifications', on)} />
        <SettingSwitch label="Security Alerts" checked={Boolean(record.securityAlerts)} onCheckedChange={(on) => change('securityAlerts', on)} />
      </SettingsCard>
      <PinSetupDialog
        open={pinDialog}
        onCancel={() => setPinDialog(false)}
        onComplete={() => {
          setPinDialog(false);
          onPinChange(true);
          toast.success('Lock PIN set successfully! Session timeout is now enabled.');
        }}
      />
    </div>
  );
}
