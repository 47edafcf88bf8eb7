import { cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { toast } from 'sonner';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { familyApi, type FamilyGroup, type FamilyMember } from '../api/family';
import { FamilyGroupPanel } from './FamilyGroupPanel';

vi.mock('sonner', () => ({ toast: { success: vi.fn(), error: vi.fn() } }));

function member(id: string, email: string, role: string, status: string, names?: [string, string]): FamilyMember {
  return {
    id,
    email,
    role,
    status,
    joinedAt: status === 'accepted' ? '2025-03-04T05:06:07Z' : null,
    user: names ? { firstName: names[0], lastName: names[1] } : { firstName: '', lastName: '' },
  };
}

function group(memberCount: number, members: FamilyMember[]): { familyGroup: FamilyGroup } {
  return { familyGroup: { memberCount, maxMembers: 5, members } };
}

beforeEach(() => {
  vi.mocked(toast.error).mockClear();
  vi.mocked(toast.success).mockClear();
});
afterEach(cleanup);

const rows = () => screen.getAllByTestId('family-member');

describe('FamilyGroupPanel', () => {
  it('lists the members with their names, badges and the remove button only for accepted members who do not own the group', async () => {
    vi.spyOn(familyApi, 'getFamilyGroup').mockResolvedValue(
      group(2, [
        member('m1', 'ana@example.test', 'owner', 'accepted', ['Ana', 'Tester']),
        member('m2', 'sam@example.test', 'member', 'accepted', ['Sam', '']),
        member('m3', 'kim@example.test', 'member', 'pending'),
        member('m4', 'lee@example.test', 'member', 'left'),
      ]),
    );
    render(<FamilyGroupPanel />);
    await screen.findByText('Manage your family members (2/5 members)');
    const [owner, accepted, pending, other] = rows().map((row) => within(row));
    expect(owner.getByText('Ana Tester')).toBeTruthy();
    expect(owner.getByText('Owner')).toBeTruthy();
    expect(owner.getByText('Active')).toBeTruthy();
    expect(owner.queryByRole('button')).toBeNull();
    expect(accepted.getByText('sam@example.test', { selector: 'span' })).toBeTruthy();
    expect(accepted.getByText(/^Joined /)).toBeTruthy();
    expect(accepted.getByRole('button', { name: 'Remove sam@example.test' })).toBeTruthy();
    expect(pending.getByText('Pending')).toBeTruthy();
    expect(pending.queryByRole('button')).toBeNull();
    expect(pending.queryByText(/^Joined /)).toBeNull();
    expect(other.queryByText(/Active|Pending|Rejected|Expired/)).toBeNull();
  });

  it('removes a member after the confirmation', async () => {
    vi.spyOn(familyApi, 'getFamilyGroup').mockResolvedValue(
      group(2, [member('m1', 'ana@example.test', 'owner', 'accepted'), member('m2', 'sam@example.test', 'member', 'accepted')]),
    );
    const remove = vi.spyOn(familyApi, 'removeFamilyMember').mockResolvedValue({});
    render(<FamilyGroupPanel />);
    fireEvent.click(await screen.findByRole('button', { name: 'Remove sam@example.test' }));
    const dialog = screen.getByRole('dialog', { name: 'Remove Family Member' });
    within(dialog).getByText(
      'Are you sure you want to remove sam@example.test from the family group? They will lose access to all shared documents.',
    );
    fireEvent.click(within(dialog).getByRole('button', { name: 'Remove Member' }));
    await waitFor(() => expect(toast.success).toHaveBeenCalledWith('Removed sam@example.test from family group'));
    expect(remove).toHaveBeenCalledWith('m2');
  });

  it('cannot invite into a full group', async () => {
    const five = ['a', 'b', 'c', 'd', 'e'].map((n, i) => member(n, `${n}@example.test`, i === 0 ? 'owner' : 'member', 'accepted'));
    vi.spyOn(familyApi, 'getFamilyGroup').mockResolvedValue(group(5, five));
    render(<FamilyGroupPanel />);
    await screen.findByText('Manage your family members (5/5 members)');
    expect((screen.getByRole('button', { name: 'Invite Member' }) as HTMLButtonElement).disabled).toBe(true);
  });

  it('offers to create a group when the person is in none', async () => {
    vi.spyOn(familyApi, 'getFamilyGroup').mockRejectedValue(new Error('You are not part of a family group'));
    const create = vi.spyOn(familyApi, 'createFamilyGroup').mockResolvedValue({});
    render(<FamilyGroupPanel />);
    await screen.findByText('You are not part of a family group yet. Create one to start inviting family members.');
    expect(toast.error).not.toHaveBeenCalled();
    fireEvent.click(screen.getByRole('button', { name: 'Create Family Group' }));
    await waitFor(() => expect(toast.success).toHaveBeenCalledWith('Family group created!'));
    expect(create).toHaveBeenCalledTimes(1);
  });

  it('says when the group could not be read, and offers to try again instead of creating one', async () => {
    const load = vi.spyOn(familyApi, 'getFamilyGroup').mockRejectedValueOnce(new Error('Failed to get family group'));
    load.mockResolvedValueOnce(group(1, [member('m1', 'ana@example.test', 'owner', 'accepted')]));
    render(<FamilyGroupPanel />);
    await screen.findByText(/^Failed to load family group: Failed to get family group\./);
    // The toast comes from an effect of the render that shows the text.
    await waitFor(() => expect(toast.error).toHaveBeenCalledWith('Failed to load family group'));
    expect(screen.queryByRole('button', { name: 'Create Family Group' })).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'Try Again' }));
    await screen.findByText('Manage your family members (1/5 members)');
  });
});

describe('inviting a member', () => {
  async function openInvite() {
    vi.spyOn(familyApi, 'getFamilyGroup').mockResolvedValue(group(1, [member('m1', 'ana@example.test', 'owner', 'accepted')]));
    render(<FamilyGroupPanel />);
    fireEvent.click(await screen.findByRole('button', { name: 'Invite Member' }));
    const dialog = screen.getByRole('dialog', { name: 'Invite Family Member' });
    fireEvent.click(within(dialog).getByRole('combobox', { name: 'Search Users' }));
    return { dialog, input: await screen.findByPlaceholderText('Type at least 3 characters...') };
  }

  it('searches from three characters on, and invites the chosen user', async () => {
    const search = vi.spyOn(familyApi, 'searchUsers').mockResolvedValue({ users: [{ id: 'u7', name: 'Sam Rivers', email: 'sam@example.test' }] });
    const invite = vi.spyOn(familyApi, 'inviteFamilyMember').mockResolvedValue({});
    const { dialog, input } = await openInvite();
    expect((within(dialog).getByRole('button', { name: 'Send Invitation' }) as HTMLButtonElement).disabled).toBe(true);
    fireEvent.change(input, { target: { value: 'sa' } });
    expect(screen.getByText('Type at least 3 characters to search')).toBeTruthy();
    expect(search).not.toHaveBeenCalled();
    fireEvent.change(input, { target: { value: 'sam' } });
    fireEvent.click(await screen.findByRole('option', { name: /Sam Rivers/ }));
    expect(search).toHaveBeenCalledWith('sam');
    const chosen = within(dialog).getByTestId('chosen-user');
    expect(chosen.textContent).toContain('sam@example.test');
    fireEvent.click(within(dialog).getByRole('button', { name: 'Send Invitation' }));
    await waitFor(() => expect(toast.success).toHaveBeenCalledWith('Invitation sent to Sam Rivers'));
    expect(invite).toHaveBeenCalledWith('sam@example.test');
    await waitFor(() => expect(screen.queryByRole('dialog', { name: 'Invite Family Member' })).toBeNull());
  });

  it('says when no user is found, and shows the service error when the invitation fails', async () => {
    const search = vi.spyOn(familyApi, 'searchUsers').mockResolvedValueOnce({ users: [] });
    vi.spyOn(familyApi, 'inviteFamilyMember').mockRejectedValue(new Error('User is already part of a family group'));
    const { dialog, input } = await openInvite();
    fireEvent.change(input, { target: { value: 'nobody' } });
    await screen.findByText('No users found.');
    search.mockResolvedValueOnce({ users: [{ id: 'u8', name: 'Kim Lee', email: 'kim@example.test' }] });
    fireEvent.change(input, { target: { value: 'kim' } });
    fireEvent.click(await screen.findByRole('option', { name: /Kim Lee/ }));
    fireEvent.click(within(dialog).getByRole('button', { name: 'Send Invitation' }));
    await waitFor(() => expect(toast.error).toHaveBeenCalledWith('User is already part of a family group'));
    expect(screen.getByRole('dialog', { name: 'Invite Family Member' })).toBeTruthy();
  });
});
