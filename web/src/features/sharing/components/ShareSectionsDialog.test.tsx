import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installBridge, nativeBridge } from '@/lib/native/bridge';
import { createFakeBridge, FakeNative } from '@/lib/native/fakeBridge';
import { sharesApi } from '../api/shares';
import { searchRecipients } from '../api/sharing';
import type { ShareableEntry } from '../model/sharing';
import { ShareSectionsDialog } from './ShareSectionsDialog';

vi.mock('../api/sharing', async (importOriginal) => ({
  ...(await importOriginal<typeof import('../api/sharing')>()),
  searchRecipients: vi.fn(),
}));

const RECIPIENT_KEY = btoa(String.fromCharCode(...new Array(32).fill(9)));
const KIM = { id: 'u2', name: 'Kim Reader', email: 'kim@example.test', publicKey: RECIPIENT_KEY };

const pageBridge = nativeBridge();
let native: FakeNative;
let entries: ShareableEntry[];

beforeEach(async () => {
  native = new FakeNative();
  installBridge(createFakeBridge(native));
  vi.mocked(searchRecipients).mockReset();
  vi.mocked(searchRecipients).mockResolvedValue([KIM]);
  // Two sections whose keys this computer holds, and the checklist, whose key it does not.
  const sealed = async (text: string) =>
    (await native.invoke('encrypt_section_for_storage', { sectionData: text })) as { encrypted_dek: string; dek_nonce: string };
  const assets = await sealed('{"assets.x":"1"}');
  const loans = await sealed('{"loans.x":"1"}');
  entries = [
    { id: 's1', name: 'assets', label: 'Assets', encryptedDek: assets.encrypted_dek, dekNonce: assets.dek_nonce },
    { id: 's2', name: 'loans', label: 'Loans', encryptedDek: loans.encrypted_dek, dekNonce: loans.dek_nonce },
    { id: 's3', name: 'checklist', label: 'Checklist' },
  ];
});

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
  installBridge(pageBridge);
});

function renderDialog() {
  const onShareSuccess = vi.fn();
  const onOpenChange = vi.fn();
  render(<ShareSectionsDialog open onOpenChange={onOpenChange} onShareSuccess={onShareSuccess} entries={entries} />);
  return { onShareSuccess, onOpenChange, input: screen.getByLabelText('Recipient Email') as HTMLInputElement };
}

async function chooseKim(input: HTMLInputElement) {
  fireEvent.change(input, { target: { value: 'ki' } });
  await screen.findByRole('option', { name: /Kim Reader/ });
  fireEvent.keyDown(input, { key: 'ArrowDown' });
  fireEvent.keyDown(input, { key: 'Enter' });
  await screen.findByText('User selected: kim@example.test');
}

describe('ShareSectionsDialog', () => {
  it('searches from the second character on, and says when nobody matches', async () => {
    const { input } = renderDialog();
    fireEvent.change(input, { target: { value: 'a' } });
    expect(searchRecipients).not.toHaveBeenCalled();
    vi.mocked(searchRecipients).mockResolvedValueOnce([]);
    fireEvent.change(input, { target: { value: 'ab' } });
    expect(vi.mocked(searchRecipients).mock.calls).toEqual([['ab']]);
    expect(await screen.findByText('No users found')).toBeTruthy();
  });

  it('keeps the sections without keys out of the share, even when every section is selected', async () => {
    const share = vi.spyOn(sharesApi, 'shareSections').mockResolvedValue({ success: true });
    const { input, onShareSuccess } = renderDialog();
    await chooseKim(input);
    expect((screen.getByRole('checkbox', { name: /Checklist/ }) as HTMLInputElement).disabled).toBe(true);
    expect(screen.getByText('(No keys)')).toBeTruthy();
    fireEvent.change(screen.getByLabelText('Access Role'), { target: { value: 'suggester' } });
    fireEvent.click(screen.getByRole('button', { name: 'Select All' }));
    expect(screen.getByText('3 of 3 sections selected')).toBeTruthy();
    expect(screen.getByRole('button', { name: 'Deselect All' })).toBeTruthy();

    fireEvent.click(screen.getByRole('button', { name: 'Share Sections' }));
    await screen.findByText('Sections Shared Successfully!');
    expect(native.callsOf('ensure_signing_key_loaded')).toHaveLength(1);
    expect(share).toHaveBeenCalledWith({
      recipientEmail: 'kim@example.test',
      sectionIds: ['s1', 's2'],
      role: 'suggester',
      encryptedDeksForRecipient: [
        { sectionId: 's1', encryptedDek: expect.any(String) },
        { sectionId: 's2', encryptedDek: expect.any(String) },
      ],
    });
    expect(onShareSuccess).toHaveBeenCalled();
    expect(screen.getByText('kim@example.test can now access the selected sections')).toBeTruthy();
  });

  it('sends no share when a key cannot be wrapped for the recipient, and says why', async () => {
    const share = vi.spyOn(sharesApi, 'shareSections');
    vi.mocked(searchRecipients).mockResolvedValue([{ ...KIM, publicKey: btoa('short key') }]);
    const { input } = renderDialog();
    await chooseKim(input);
    fireEvent.click(screen.getByRole('checkbox', { name: /Assets/ }));
    await act(async () => {
      fireEvent.click(screen.getByRole('button', { name: 'Share Sections' }));
    });
    await waitFor(() => expect(screen.getByRole('alert').textContent).toBe('Invalid recipient public key length'));
    expect(share).not.toHaveBeenCalled();
    // What was typed and chosen is still there.
    expect(input.value).toBe('kim@example.test');
    expect((screen.getByRole('checkbox', { name: /Assets/ }) as HTMLInputElement).checked).toBe(true);
  });
});
