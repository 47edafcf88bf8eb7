// The documents view against the in-memory native side and a recording
// service: what it makes, what it sends to the service in each storage mode,
// and how it is used from the keyboard.
import { cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { MemoryRouter } from 'react-router';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { SyncStatusProvider } from '@/features/sync-status';
import { CommandBridge, installBridge, type NativeBridge } from '@/lib/native/bridge';
import type { InvokeFn } from '@/lib/native/commands';
import { createFakeBridge, type FakeNative } from '@/lib/native/fakeBridge';
import { STORAGE_MODE_KEY } from '@/features/cloud-copy';
import { toasts } from '@/test/toastRecorder';
import { DocumentsServiceContext, type DocumentsService } from '../api/cloudCopy';
import { INFO_PROFILE_SUBFOLDERS } from '../model/tree';
import { DocumentsView } from './DocumentsView';

vi.mock('sonner', () => import('@/test/toastRecorder'));

const USER = { email: 'ana@example.test' };
let native: FakeNative;
let previous: NativeBridge;
let serviceCalls: string[];
let uploads: Record<string, unknown>[];
let service: DocumentsService;

beforeEach(() => {
  const bridge = createFakeBridge();
  native = bridge.native;
  previous = installBridge(bridge);
  toasts.length = 0;
  serviceCalls = [];
  uploads = [];
  service = {
    listCloudDocuments: async () => {
      serviceCalls.push('list');
      return { documents: [{ fileName: 'A.PDF', category: 'info-profile' }] };
    },
    uploadCloudDocument: async (document) => {
      serviceCalls.push('upload');
      uploads.push(document as unknown as Record<string, unknown>);
      return {};
    },
    getFamilyMemberDocuments: async () => {
      serviceCalls.push('family');
      return { memberDocuments: {} };
    },
  };
  localStorage.clear();
});

afterEach(() => {
  cleanup();
  installBridge(previous);
});

function renderView(address = '/home') {
  return render(
    <MemoryRouter initialEntries={[address]}>
      <SyncStatusProvider>
        <DocumentsServiceContext.Provider value={service}>
          <DocumentsView user={USER} />
        </DocumentsServiceContext.Provider>
      </SyncStatusProvider>
    </MemoryRouter>,
  );
}

const grid = () => screen.getByRole('listbox');
const option = (name: string) => within(grid()).getByRole('option', { name: new RegExp(`^${name}`) });
const shownNames = () => within(grid()).getAllByRole('option').map((item) => item.querySelector('[title]')?.getAttribute('title'));

async function open(name: string) {
  fireEvent.doubleClick(await screen.findByRole('option', { name: new RegExp(`^${name}`) }));
}

async function openLegal() {
  renderView();
  await open('Information Profile Documents');
  await open('Legal');
  await screen.findByText('This folder is empty');
}

function choose(files: File[]) {
  fireEvent.change(screen.getByTestId('documents-upload-input'), { target: { files } });
}

const pdf = (name: string, text = 'abc') => new File([text], name, { type: 'application/pdf' });

describe('DocumentsView', () => {
  it('shows the three roots at the top and makes the category folders and sub-folders once, however often it opens', async () => {
    const first = renderView();
    expect(shownNames()).toEqual([
      'Personal Documents',
      'Information Profile Documents',
      'Shared Family Folder',
    ]);
    expect(screen.queryByRole('button', { name: 'New Folder' })).toBeNull();
    expect(screen.queryByRole('button', { name: 'Upload Files' })).toBeNull();
    await waitFor(() => expect(native.folders).toHaveLength(11));
    first.unmount();
    renderView();
    await open('Information Profile Documents');
    await screen.findByRole('option', { name: /^Financial/ });
    expect(native.folders).toHaveLength(11);
    expect(shownNames()).toEqual([...INFO_PROFILE_SUBFOLDERS].sort());
  });

  it('in local mode uploads a batch without asking the service anything', async () => {
    await openLegal();
    choose([pdf('a.pdf'), pdf('b.pdf')]);
    await waitFor(() => expect(toasts).toContainEqual({ kind: 'success', title: 'Uploaded 2 file(s)', description: undefined }));
    await screen.findByRole('option', { name: /^b\.pdf/ });
    expect(serviceCalls).toEqual([]);
    expect(native.callsOf('encrypt_document_for_cloud')).toEqual([]);
  });

  it('in cloud mode sends one copy per file with the category and lists newest first with cloud badges', async () => {
    localStorage.setItem(STORAGE_MODE_KEY, 'cloud');
    await openLegal();
    choose([pdf('A.pdf', 'one'), pdf('B.pdf', 'two'), pdf('C.pdf', 'three')]);
    await waitFor(() => expect(toasts.map((t) => t.title)).toContain('Uploaded 3 file(s) (synced to cloud)'));
    expect(uploads.map((u) => [u.fileName, u.category, u.fileSize])).toEqual([
      ['A.pdf', 'info-profile', 3],
      ['B.pdf', 'info-profile', 3],
      ['C.pdf', 'info-profile', 5],
    ]);
    expect(uploads[0]).not.toHaveProperty('sectionName');
    await screen.findByRole('option', { name: /^C\.pdf/ });
    expect(shownNames()).toEqual(['C.pdf', 'B.pdf', 'A.pdf']);
    await waitFor(() => expect(within(option('A.pdf')).getByTestId('cloud-badge')).toBeTruthy());
    expect(within(option('B.pdf')).queryByTestId('cloud-badge')).toBeNull();
  });

  it('says which cloud copies failed, and keeps every file', async () => {
    localStorage.setItem(STORAGE_MODE_KEY, 'cloud');
    let n = 0;
    service.uploadCloudDocument = async () => {
      n += 1;
      if (n === 2) throw new Error('Failed to upload cloud document');
      return {};
    };
    await openLegal();
    choose([pdf('a.pdf'), pdf('b.pdf')]);
    await waitFor(() => expect(toasts.map((t) => t.title)).toContain('Uploaded 2 file(s), but the cloud copy of 1 failed'));
    expect(native.files).toHaveLength(2);
  });

  it('files a copy made in a sub-folder of Personal Documents under that folder name', async () => {
    localStorage.setItem(STORAGE_MODE_KEY, 'cloud');
    renderView();
    await open('Personal Documents');
    fireEvent.click(await screen.findByRole('button', { name: 'New Folder' }));
    fireEvent.change(screen.getByRole('textbox', { name: 'Folder name' }), { target: { value: 'Tax' } });
    fireEvent.submit(screen.getByRole('textbox', { name: 'Folder name' }));
    await open('Tax');
    await screen.findByText('This folder is empty');
    choose([pdf('return.pdf')]);
    await waitFor(() => expect(uploads).toHaveLength(1));
    expect(uploads[0].category).toBe('Tax');
  });

  it('is used from the keyboard: Enter opens, Space selects, Shift+F10 opens the menu, Delete asks first', async () => {
    renderView();
    const info = await screen.findByRole('option', { name: /^Information Profile Documents/ });
    info.focus();
    fireEvent.keyDown(info, { key: 'Enter' });
    const legal = await screen.findByRole('option', { name: /^Legal/ });
    // The focus went on into the opened folder.
    await waitFor(() => expect(document.activeElement?.textContent).toBe('Business'));
    fireEvent.keyDown(legal, { key: ' ' });
    expect(legal.getAttribute('aria-selected')).toBe('true');
    expect(screen.getByText('1 selected')).toBeTruthy();
    fireEvent.keyDown(legal, { key: 'ArrowRight' });
    expect(document.activeElement?.textContent).toBe('Personal');
    fireEvent.keyDown(legal, { key: 'F10', shiftKey: true });
    const menu = await screen.findByRole('menu');
    expect(within(menu).getAllByRole('menuitem').map((item) => item.textContent)).toEqual(['Open', 'Rename', 'Delete']);
    fireEvent.click(within(menu).getByRole('menuitem', { name: 'Delete' }));
    const dialog = await screen.findByRole('dialog', { name: 'Delete Legal?' });
    fireEvent.click(within(dialog).getByRole('button', { name: 'Delete' }));
    await waitFor(() => expect(toasts).toContainEqual({ kind: 'success', title: 'Deleted "Legal"', description: undefined }));
  });

  it('says when a folder cannot be listed and lists it when asked to try again', async () => {
    native.failures.set('list_files_cmd', 'database is locked');
    renderView();
    await open('Personal Documents');
    const alert = await screen.findByRole('alert');
    expect(alert.textContent).toContain('database is locked');
    expect(toasts.map((t) => t.title)).toContain('Failed to load files');
    native.failures.delete('list_files_cmd');
    fireEvent.click(within(alert).getByRole('button', { name: 'Try Again' }));
    await screen.findByText('This folder is empty');
  });

  it('keeps a deep link to a folder that no longer exists from changing anything', async () => {
    renderView('/home?folderId=999&fileId=5');
    await waitFor(() => expect(native.folders).toHaveLength(11));
    await waitFor(() => expect(native.callsOf('list_folders_cmd').length).toBeGreaterThanOrEqual(2));
    expect(within(grid()).getAllByRole('option')).toHaveLength(3);
  });

  it('opens a deep-linked folder and marks the linked file', async () => {
    renderView();
    await waitFor(() => expect(native.folders).toHaveLength(11));
    cleanup();
    const legal = native.folders.find((f) => f.name === 'Legal')!;
    native.files.push({ id: 77, original_name: 'empty.txt', stored_name: 'x', mime: 'text/plain', size: 0, kind: 'document', folder_id: legal.id, metadata: null, created_at: '', bytes: [] });
    const scrolled = vi.spyOn(Element.prototype, 'scrollIntoView');
    renderView(`/home?folderId=${legal.id}&fileId=77`);
    const file = await screen.findByRole('option', { name: /^empty\.txt/ });
    expect(file.id).toBe('local-file-77');
    expect(screen.getByRole('navigation', { name: 'Breadcrumb' }).textContent).toBe('HomeInfo ProfileLegal');
    await waitFor(() => expect(scrolled).toHaveBeenCalledWith({ behavior: 'smooth', block: 'center' }));
    // A 0-byte file: "0 B" in the grid, "0 Bytes" in its details; saving an
    // empty expiry date and a date row without a date stores no dates.
    expect(within(file).getByText('0 B')).toBeTruthy();
    fireEvent.doubleClick(file);
    const dialog = await screen.findByRole('dialog', { name: 'empty.txt' });
    expect(within(dialog).getByText('0 Bytes')).toBeTruthy();
    fireEvent.click(within(dialog).getByRole('button', { name: 'Add Date' }));
    fireEvent.click(within(dialog).getByRole('button', { name: 'Save Changes' }));
    await waitFor(() => expect(native.files.find((f) => f.id === 77)?.metadata).toBe('{"importantDates":[]}'));
    expect(toasts).toContainEqual({ kind: 'success', title: 'File metadata saved', description: undefined });
  });

  it('reads the profile (which makes the tables) before its first folder command in a store that has none', async () => {
    native.tablesMissing = true;
    renderView();
    await open('Information Profile Documents');
    await screen.findByRole('option', { name: /^Financial/ });
    expect(shownNames()).toEqual([...INFO_PROFILE_SUBFOLDERS].sort());
    const commands = native.calls.map((call) => call.command);
    expect(commands.indexOf('load_profile_data')).toBeLessThan(commands.indexOf('ensure_category_folder_cmd'));
    expect(screen.queryByRole('alert')).toBeNull();
  });

  it('shows each of two sibling folders of the same name with its own files, and drops a listing that answers after the person moved on', async () => {
    // Listings of the first "Tax" wait until released.
    let release = () => {};
    const held = new Promise<void>((resolve) => {
      release = resolve;
    });
    let firstTax = -1;
    let firstAsked = false;
    const gated: InvokeFn = (async (command: string, args: Record<string, unknown>) => {
      if (command === 'list_files_cmd' && args.folderId === firstTax) {
        firstAsked = true;
        await held;
      }
      return (native.invoke as (command: string, args: Record<string, unknown>) => Promise<unknown>)(command, args);
    }) as InvokeFn;
    installBridge(new CommandBridge('fake', gated, native.invokeBytes));
    const personal = (await native.invoke('ensure_category_folder_cmd', { category: 'personal', defaultName: 'Personal Documents' })) as { id: number };
    firstTax = ((await native.invoke('create_folder_cmd', { name: 'Tax', parentId: personal.id, category: null })) as { id: number }).id;
    const secondTax = ((await native.invoke('create_folder_cmd', { name: 'Tax', parentId: personal.id, category: null })) as { id: number }).id;
    await native.invoke('save_upload', { args: { fileBytes: [1], fileName: 'first return.pdf', kind: 'document', mime: null, folderId: firstTax } });
    await native.invoke('save_upload', { args: { fileBytes: [2], fileName: 'second return.pdf', kind: 'document', mime: null, folderId: secondTax } });

    renderView();
    await open('Personal Documents');
    await waitFor(() => expect(within(grid()).getAllByRole('option', { name: /^Tax/ })).toHaveLength(2));
    // The first Tax is opened, and left before its listing answers.
    fireEvent.doubleClick(within(grid()).getAllByRole('option', { name: /^Tax/ })[0]);
    await waitFor(() => expect(firstAsked).toBe(true));
    fireEvent.click(within(screen.getByRole('navigation', { name: 'Breadcrumb' })).getByRole('button', { name: 'Personal' }));
    fireEvent.doubleClick((await within(grid()).findAllByRole('option', { name: /^Tax/ }))[1]);
    await screen.findByRole('option', { name: /^second return\.pdf/ });
    release();
    await waitFor(() => expect(native.callsOf('list_files_cmd').some((call) => call.args.folderId === firstTax)).toBe(true));
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(shownNames()).toEqual(['second return.pdf']);

    // Back to the first: its own file.
    fireEvent.click(within(screen.getByRole('navigation', { name: 'Breadcrumb' })).getByRole('button', { name: 'Personal' }));
    fireEvent.doubleClick((await within(grid()).findAllByRole('option', { name: /^Tax/ }))[0]);
    await screen.findByRole('option', { name: /^first return\.pdf/ });
    expect(shownNames()).toEqual(['first return.pdf']);
  });
});
