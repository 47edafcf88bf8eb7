export { FamilyGroupPanel } from './components/FamilyGroupPanel';
export { InviteMemberDialog, type InviteMemberDialogProps } from './components/InviteMemberDialog';
