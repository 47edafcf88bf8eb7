import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import type { ReactNode } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ProfileDataProvider, useProfileData } from '@/features/profile-data';
import { api } from '@/lib/api/api';
import { installBridge, nativeBridge } from '@/lib/native/bridge';
import { createFakeBridge, FakeNative } from '@/lib/native/fakeBridge';
import { toasts } from '@/test/toastRecorder';
import type { SharedSection } from '../api/shares';
import { SharedSectionViewer } from './SharedSectionViewer';

vi.mock('sonner', () => import('@/test/toastRecorder'));

// The owner's computer seals a section and wraps its key for the recipient;
// the viewer runs on the recipient's computer (the fake native side of each
// opens only what was made for it).

const keyOf = (byte: number) => btoa(String.fromCharCode(...new Array(32).fill(byte)));
const OWNER_KEY = keyOf(1);

const SECTION_VALUES = { 'personal.fullName': 'Ana Tester', 'personal.placeOfBirth': 'Auckland', 'family.children.0.name': 'Kai' };

const pageBridge = nativeBridge();
let recipient: FakeNative;

async function sharedSection(
  sectionName: string,
  role: string,
  forKey: string,
  values: Record<string, unknown> = SECTION_VALUES,
): Promise<SharedSection> {
  const owner = new FakeNative();
  owner.publicKey = OWNER_KEY;
  const sealed = (await owner.invoke('encrypt_section_for_storage', { sectionData: JSON.stringify(values) })) as Record<string, string>;
  await owner.invoke('ensure_signing_key_loaded');
  const wrapped = (await owner.invoke('encrypt_dek_for_sharing', {
    encryptedDek: sealed.encrypted_dek,
    dekNonce: sealed.dek_nonce,
    recipientPublicKey: forKey,
  })) as { encrypted_dek: string };
  return {
    sectionId: 's1',
    sectionName,
    ownerEmail: 'ana@example.test',
    role,
    version: 3,
    encryptedData: sealed.encrypted_data,
    nonce: sealed.nonce,
    encryptedDek: wrapped.encrypted_dek,
  };
}

beforeEach(() => {
  recipient = new FakeNative();
  recipient.publicKey = keyOf(2);
  installBridge(createFakeBridge(recipient));
  vi.spyOn(window, 'fetch').mockImplementation(async (input) => {
    expect(String(input)).toMatch(/\/api\/v1\/users\/public-key\/ana%40example\.test$/);
    return new Response(JSON.stringify({ publicKey: OWNER_KEY }), { status: 200 });
  });
});

afterEach(() => {
  cleanup();
  toasts.length = 0;
  vi.restoreAllMocks();
  installBridge(pageBridge);
});

function open(section: SharedSection, wrap: (viewer: ReactNode) => ReactNode = (viewer) => viewer) {
  const onSaved = vi.fn();
  const onOpenChange = vi.fn();
  render(wrap(<SharedSectionViewer section={section} open onOpenChange={onOpenChange} onSaved={onSaved} />));
  return { onSaved, onOpenChange };
}

/** Reads the statement entries that reach the page's profile data. */
function StatementProbe({ seen }: { seen: string[][] }) {
  const { assets } = useProfileData();
  seen.push(assets.map((item) => item.name));
  return null;
}

const fullName = () => screen.findByDisplayValue('Ana Tester');

describe('SharedSectionViewer', () => {
  it('shows a viewer the section in its form, unchangeable, without a save', async () => {
    open(await sharedSection('personal_information', 'viewer', recipient.publicKey));
    const name = (await fullName()) as HTMLInputElement;
    expect(name.matches(':disabled')).toBe(true);
    expect(screen.getByText('View Only:')).toBeTruthy();
    expect(screen.getByRole('dialog', { name: 'Personal Information' })).toBeTruthy();
    expect(screen.queryByRole('button', { name: 'Submit Suggestion' })).toBeNull();
    expect(screen.queryByRole('button', { name: 'Change History' })).toBeNull();
    expect(recipient.callsOf('ensure_signing_key_loaded')).toHaveLength(1);
  });

  it("sends a suggester's edit under the field's key with the rest of the section", async () => {
    const request = vi.spyOn(api, 'request').mockImplementation(async (path) => {
      if (String(path).endsWith('/changes')) return new Response(JSON.stringify({ changes: [] }), { status: 200 });
      return new Response(JSON.stringify({ success: true }), { status: 200 });
    });
    const { onSaved, onOpenChange } = open(await sharedSection('personal_information', 'suggester', recipient.publicKey));
    await fullName();
    fireEvent.input(screen.getByLabelText('Place of Birth'), { target: { value: 'Wellington' } });
    fireEvent.click(screen.getByRole('button', { name: 'Submit Suggestion' }));
    await waitFor(() => expect(onSaved).toHaveBeenCalled());
    const [path, options] = request.mock.calls.find(([called]) => String(called).endsWith('/suggest'))!;
    expect(path).toBe('/api/v1/sections/s1/suggest');
    const body = JSON.parse(String(options?.body)) as { suggestedData: Record<string, unknown> };
    expect(body.suggestedData).toMatchObject({ ...SECTION_VALUES, 'personal.placeOfBirth': 'Wellington' });
    expect(toasts).toEqual([{ kind: 'success', title: 'Suggestion submitted! The owner will review it.', description: undefined }]);
    expect(onOpenChange).toHaveBeenCalledWith(false);
  });

  it('sends nothing for a role that is neither editor nor suggester, and stays open', async () => {
    const request = vi.spyOn(api, 'request').mockImplementation(async () => new Response(JSON.stringify({ changes: [] }), { status: 200 }));
    const { onSaved, onOpenChange } = open(await sharedSection('personal_information', 'commenter', recipient.publicKey));
    await fullName();
    fireEvent.input(screen.getByLabelText('Place of Birth'), { target: { value: 'Wellington' } });
    fireEvent.click(screen.getByRole('button', { name: 'Submit Suggestion' }));
    expect(screen.queryByText('Saving...')).toBeNull();
    expect(request.mock.calls.map(([called]) => String(called)).filter((called) => !called.endsWith('/changes'))).toEqual([]);
    expect(toasts).toEqual([]);
    expect(onSaved).not.toHaveBeenCalled();
    expect(onOpenChange).not.toHaveBeenCalled();
    expect(screen.getByRole('dialog', { name: 'Personal Information' })).toBeTruthy();
  });

  it("shows the assets form over the shared data alone: it reads nothing of the recipient's own profile and adds nothing to their statement", async () => {
    recipient.profileText = JSON.stringify({ 'assets.vehicles.count': '2', 'assets.vehicles.0.makeModel': 'My own car' });
    const seen: string[][] = [];
    const section = await sharedSection('assets', 'viewer', recipient.publicKey, {
      'assets.vehicles.count': '1',
      'assets.vehicles.0.makeModel': 'Owner Toyota',
      'assets.vehicles.0.estimatedValue': '25000',
    });
    open(section, (viewer) => (
      <ProfileDataProvider>
        <StatementProbe seen={seen} />
        {viewer}
      </ProfileDataProvider>
    ));
    await screen.findByDisplayValue('Owner Toyota');
    expect(screen.queryByDisplayValue('My own car')).toBeNull();
    expect(screen.getAllByRole('region', { name: /^Vehicle \d$/ })).toHaveLength(1);
    expect(recipient.callsOf('load_profile_data')).toEqual([]);
    await new Promise((resolve) => setTimeout(resolve, 50));
    expect(seen.flat()).toEqual([]);
  });

  it("shows the owner's properties under their answer", async () => {
    open(
      await sharedSection('assets', 'viewer', recipient.publicKey, {
        'owns-real-estate': 'yes',
        'assets.realEstate.0.address': '1 Main St',
        'assets.realEstate.1.address': '2 Side Rd',
      }),
    );
    expect(await screen.findByDisplayValue('2 Side Rd')).toBeTruthy();
    expect(screen.getByDisplayValue('1 Main St')).toBeTruthy();
    expect((screen.getByRole('radio', { name: 'Yes' }) as HTMLInputElement).checked).toBe(true);
  });

  it('says when a section has no form here', async () => {
    open(await sharedSection('insurance', 'viewer', recipient.publicKey));
    expect(await screen.findByText("This section type (insurance) doesn't have a dedicated view yet.")).toBeTruthy();
  });

  it('shows the error and offers no save when the section was not shared with this user', async () => {
    open(await sharedSection('personal_information', 'suggester', keyOf(3)));
    const alert = await screen.findByRole('alert');
    expect(alert.textContent).toContain('Decryption failed');
    expect(screen.queryByRole('button', { name: 'Submit Suggestion' })).toBeNull();
    expect(screen.queryByDisplayValue('Ana Tester')).toBeNull();
  });

  it("offers to revert an editor's changes and shows the five first", async () => {
    const changes = Array.from({ length: 7 }, (_, i) => ({
      id: i + 1,
      editorId: 'u9',
      editorEmail: 'lee@example.test',
      editorName: 'Lee Editor',
      fieldPath: `personal.field_${i + 1}`,
      createdAt: '2024-05-01T10:00:00Z',
      reverted: i < 2,
    }));
    vi.spyOn(api, 'request').mockImplementation(async (path) => {
      if (String(path).endsWith('/changes')) return new Response(JSON.stringify({ changes }), { status: 200 });
      return new Response(JSON.stringify({ changesReverted: 5 }), { status: 200 });
    });
    open(await sharedSection('personal_information', 'editor', recipient.publicKey));
    await fullName();
    expect(screen.getByRole('button', { name: 'Save Changes' })).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Change History' }));
    const revert = await screen.findByRole('button', { name: 'Revert (5)' });
    expect(screen.getByText('+2 more changes')).toBeTruthy();
    expect(screen.getAllByText(/ \(Reverted\)$/)).toHaveLength(2);
    fireEvent.click(revert);
    expect(screen.getByText('Revert all changes made by lee@example.test? This cannot be undone.')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Revert' }));
    await waitFor(() => expect(vi.mocked(api.request).mock.calls.some(([called]) => called === '/api/v1/sections/s1/revert/u9')).toBe(true));
  });
});
