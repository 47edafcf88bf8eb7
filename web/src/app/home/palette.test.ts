// The palette over the home page's own table of views.
import { describe, expect, it } from 'vitest';
import { buildPaletteItems, createSearch, groupResults, SCORE_CUT } from '@/features/palette';
import type { SavedFile } from '@/features/documents';
import { HOME_VIEWS, pageRows } from './views';

const files: SavedFile[] = [
  { id: 7, original_name: 'passport-scan.pdf', size: 1536, kind: 'document', mime: 'application/pdf' },
  { id: 8, original_name: 'beach.jpg', size: 0, kind: 'image', mime: null },
];

describe('palette items', () => {
  const items = buildPaletteItems(pageRows(HOME_VIEWS), files);

  it('offers one page per view, word for word, each selecting its view', () => {
    const pages = items.filter((item) => item.category === 'page');
    expect(pages.map(({ id, title, description, keywords, view }) => [id, title, description, keywords.join(', '), view])).toEqual([
      ['dashboard', 'Dashboard', 'Overview of your quillory', 'home, overview, main', 'dashboard'],
      ['checklist', 'Checklist', 'Track your progress through important tasks', 'tasks, todo, progress', 'checklist'],
      ['documents', 'Documents', 'View and manage your uploaded documents', 'files, uploads, pdf, images, photos, scans', 'documents'],
      ['information-profile', 'Information Profile', 'Your comprehensive personal information', 'profile, personal, info, details', 'information-profile'],
      ['assets-liabilities', 'Assets & Liabilities', 'Financial snapshot and net worth statement', 'finance, money, wealth, net worth, financial', 'statement-of-assets'],
      ['sharing-access', 'Sharing & Access', 'Manage who can access your information', 'share, permissions, access, collaborate', 'sharing-access'],
      ['activity-history', 'Activity History', 'View your recent activity and changes', 'history, log, activity, recent, timeline', 'activity-history'],
      ['security', 'Security', 'Manage your security settings', 'password, auth, protection, authentication', 'settings'],
    ]);
  });

  it('offers a tab per section of the profile and its four own sections, word for word, each selecting the editor', () => {
    const profileItems = items.filter((item) => item.category === 'profile-tab' || item.category === 'profile-section');
    expect(profileItems.map(({ id, title, description, keywords, view }) => [id, title, description, keywords.join(', '), view])).toEqual(
      [
        ['profile-personal-info', 'Personal Info', 'Basic personal details and contact information', 'name, address, contact, phone, email, birthday, age'],
        ['profile-family', 'Family Members', 'Information about your family and dependents', 'spouse, children, dependents, relatives, family'],
        ['profile-insurance', 'Insurance', 'All your insurance policies', 'life insurance, health, home, policies, coverage'],
        ['profile-business', 'Business', 'Business ownership and partnerships', 'company, self employed, partnership, trust, business'],
        ['profile-advisors', 'Advisors', 'Professional advisors and contacts', 'lawyer, accountant, financial advisor, professionals, solicitor'],
        ['profile-assets', 'Assets', 'Property, investments, and valuables', 'property, house, investments, shares, savings, stocks'],
        ['profile-loans', 'Loans & Liabilities', 'Mortgages, loans, and debts', 'mortgage, debt, credit card, loan, liabilities'],
        ['profile-estate', 'Estate Planning', 'Will, trusts, and power of attorney', 'will, trust, EPA, POA, executor, estate'],
        ['profile-digital', 'Digital Accounts', 'Online accounts and digital assets', 'email, social media, passwords, online accounts, digital'],
        ['profile-healthcare', 'Healthcare', 'Medical information and healthcare providers', 'doctor, medical, medications, health, hospital'],
        ['profile-final-wishes', 'Final Wishes', 'Funeral preferences and final instructions', 'funeral, burial, cremation, memorial, wishes'],
        ['section-mortgage', 'Mortgages', 'Mortgage details and property loans', 'home loan, property debt, mortgage'],
        ['section-credit-cards', 'Credit Cards', 'Credit card accounts and balances', 'credit, card debt, credit card'],
        ['section-will', 'Will & Testament', 'Last will and testament details', 'testament, beneficiaries, inheritance, will'],
        ['section-passwords', 'Password Manager', 'Password manager and account recovery', 'passwords, credentials, login, password'],
      ].map((row) => [...row, 'information-profile']),
    );
  });

  it('lists pages, tabs, sections, documents and settings in order', () => {
    const counts = items.reduce<Record<string, number>>((acc, i) => ({ ...acc, [i.category]: (acc[i.category] ?? 0) + 1 }), {});
    expect(counts).toEqual({ page: 8, 'profile-tab': 11, 'profile-section': 4, file: 2, setting: 11 });
    expect(items.map((i) => i.category).indexOf('file')).toBe(23);
  });

  it('describes a document by its size and kind', () => {
    expect(items.find((i) => i.id === 'file-7')).toMatchObject({
      title: 'passport-scan.pdf',
      description: '1.5 KB • document',
      keywords: ['passport-scan.pdf', 'document', 'application/pdf', 'document', 'file', 'upload'],
      view: 'documents',
    });
    expect(items.find((i) => i.id === 'file-8')?.keywords[2]).toBe('');
  });
});

describe('palette search', () => {
  const items = buildPaletteItems(pageRows(HOME_VIEWS), files);
  const search = createSearch(items);

  it('answers the first 20 items for an empty query', () => {
    const results = search('   ');
    expect(results).toHaveLength(20);
    expect(results.slice(0, 8).every((i) => i.category === 'page')).toBe(true);
    expect(results[19].id).toBe('section-mortgage');
  });

  it.each([
    ['compact', 'setting-compact-mode'],
    ['net worth', 'assets-liabilities'],
    ['passport', 'file-7'],
    ['funeral', 'profile-final-wishes'],
  ])('finds %s', (query, id) => {
    expect(search(query)[0]?.id).toBe(id);
  });

  it('needs at least two matching characters', () => {
    expect(search('q')).toEqual([]);
  });

  it('keeps only results under the score cut', () => {
    expect(search('zzzzqqqxx')).toEqual([]);
    expect(SCORE_CUT).toBe(0.7);
  });

  it('groups results in display order and leaves out empty groups', () => {
    const groups = groupResults(search('security'));
    const order = ['Page', 'Setting', 'File', 'Profile', 'Profile Section'];
    const headings = groups.map((g) => g.heading);
    expect(headings).toEqual(order.filter((h) => headings.includes(h)));
    expect(headings).toContain('Setting');
  });
});
