import { describe, expect, it } from 'vitest';
import type { Folder, SavedFile } from '../api/files';
import {
  crumbLabel,
  deepLinkLocation,
  familyItems,
  fileItems,
  folderItems,
  openedTrail,
  uploadCategory,
  type FolderItem,
} from './tree';

const folder = (id: number, name: string, parent_id: number | null, category: string | null = null): Folder => ({ id, name, parent_id, category });
const categories = { personal: 1, infoProfile: 2 };
const FOLDERS = [
  folder(2, 'Information Profile Documents', null, 'info-profile'),
  folder(1, 'Personal Documents', null, 'personal'),
  folder(3, 'Legal', 2),
  folder(4, 'Tax', 1),
  folder(5, '2024', 4),
  folder(6, 'Loose', null),
  // A folder named like a category folder, made by hand at the top.
  folder(7, 'Personal Documents', null),
];

describe('listing items', () => {
  it('lists the folders directly under the listed one, without the category folders', () => {
    expect(folderItems(FOLDERS, 1, '/personal', categories)).toEqual([
      { key: 'local-folder-4', type: 'folder', name: 'Tax', path: '/personal/Tax', source: 'local', folderId: 4 },
    ]);
    expect(folderItems([...FOLDERS, folder(8, 'x', 1, 'info-profile')].map((f) => (f.id === 2 ? { ...f, parent_id: 1 } : f)), 1, '/personal', categories).map((f) => f.key)).toEqual([
      'local-folder-4',
      'local-folder-8',
    ]);
  });

  it('shows at most 100 files, keeps their order and reads their metadata', () => {
    const files: SavedFile[] = Array.from({ length: 120 }, (_, i) => ({ id: 200 - i, original_name: `f${i}.pdf`, mime: null, size: 3 }));
    files[0].metadata = { expiryDate: '2030-01-01', importantDates: [] };
    const items = fileItems(files, '/info-profile/Legal');
    expect(items).toHaveLength(100);
    expect(items[0]).toMatchObject({ key: 'local-file-200', path: '/info-profile/Legal/f0.pdf', mime: '', metadata: { expiryDate: '2030-01-01' } });
    expect(items[99].key).toBe('local-file-101');
  });

  it('turns the family answer into a folder per member holding their documents', () => {
    const out = familyItems(
      {
        a: { member: { id: 'u1', name: 'Kim' }, documents: [{ id: 'd1', fileName: 'will.pdf', mimeType: 'application/pdf', fileSize: '2048', createdAt: 't' }] },
        b: { member: { name: 'no id' }, documents: [] },
      },
      '/family/general',
    );
    expect(out.get('/family/general')).toEqual([
      { key: 'member-u1', type: 'folder', name: 'Kim', path: '/family/general/u1', source: 'member', folderId: null },
    ]);
    expect(out.get('/family/general/u1')).toMatchObject([{ key: 'd1', name: 'will.pdf', size: 2048, source: 'family', fileId: null }]);
  });
});

describe('the breadcrumb', () => {
  it.each([
    ['info-profile', 'Info Profile'],
    ['personal', 'Personal'],
    ['my-tax docs', 'My Tax Docs'],
    ['Legal', 'Legal'],
  ])('%s reads %s', (segment, label) => {
    expect(crumbLabel(segment)).toBe(label);
  });

  it('keeps the entries above an opened folder', () => {
    const trail = [
      { segment: 'personal', path: '/personal', folderId: 1 },
      { segment: 'Tax', path: '/personal/Tax', folderId: 4 },
    ];
    const item: FolderItem = { key: 'local-folder-9', type: 'folder', name: 'Other', path: '/personal/Other', source: 'local', folderId: 9 };
    expect(openedTrail(trail, item, 'Other')).toEqual([trail[0], { segment: 'Other', path: '/personal/Other', folderId: 9 }]);
  });
});

describe('deep links', () => {
  it.each([
    ['a sub-folder of the info-profile folder', 3, '/info-profile/Legal', ['info-profile', 'Legal']],
    ['a folder two levels under Personal Documents', 5, '/personal/Tax/2024', ['personal', 'Tax', '2024']],
    ['a category folder itself', 1, '/personal', ['personal']],
    ['a folder outside both', 6, '/Loose', ['Loose']],
  ])('to %s', (_what, id, path, segments) => {
    const location = deepLinkLocation(FOLDERS, id, categories);
    expect(location?.path).toBe(path);
    expect(location?.trail.map((crumb) => crumb.segment)).toEqual(segments);
    expect(location?.folderId).toBe(id);
  });

  it('leads nowhere for a folder that does not exist', () => {
    expect(deepLinkLocation(FOLDERS, 99, categories)).toBeNull();
  });
});

describe('the category of a cloud copy', () => {
  const tax = [
    { segment: 'personal', path: '/personal', folderId: 1 },
    { segment: 'Tax', path: '/personal/Tax', folderId: 4 },
  ];
  it.each([
    ['the info-profile folder', '/info-profile', [], 'info-profile'],
    ['Legal under it', '/info-profile/Legal', [], 'info-profile'],
    ['a sub-folder of Personal Documents', '/personal/Tax', tax, 'Tax'],
    ['Personal Documents itself', '/personal', tax.slice(0, 1), 'personal'],
  ])('from %s is %s', (_what, path, trail, category) => {
    expect(uploadCategory(path, trail)).toBe(category);
  });
});
