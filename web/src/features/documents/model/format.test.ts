import { describe, expect, it } from 'vitest';
import { fileTile, formatSize, formatUploaded } from './format';

describe('formatSize', () => {
  it.each([
    [0, 'B', '0 B'],
    [0, 'Bytes', '0 Bytes'],
    [512, 'Bytes', '512 Bytes'],
    [1023, 'B', '1023 B'],
    [1024, 'B', '1 KB'],
    [1536, 'B', '1.5 KB'],
    [1536, 'Bytes', '1.5 KB'],
    [1234567, 'B', '1.18 MB'],
    [5 * 1024 ** 3, 'B', '5 GB'],
    // Beyond the last unit the count stays in GB.
    [3 * 1024 ** 4, 'B', '3072 GB'],
    [-1, 'B', '0 B'],
    [Number.NaN, 'Bytes', '0 Bytes'],
  ] as const)('%d in %s units is %s', (bytes, unit, text) => {
    expect(formatSize(bytes, unit)).toBe(text);
  });
});

describe('formatUploaded', () => {
  it('says Unknown without a time and Invalid date for an unreadable one', () => {
    expect(formatUploaded(null)).toBe('Unknown');
    expect(formatUploaded('')).toBe('Unknown');
    expect(formatUploaded('yesterday-ish')).toBe('Invalid date');
  });

  it('writes a readable time with the month name, day, year, hour and minute', () => {
    const text = formatUploaded('2024-03-05T09:07:00Z');
    expect(text).toMatch(/^March [45], 2024/);
    expect(text).toMatch(/\d{2}:07/);
  });
});

describe('fileTile', () => {
  it.each([
    ['image/heic', 'scan.heic', { icon: 'image', color: 'purple' }],
    ['', 'photo.JPG', { icon: 'image', color: 'purple' }],
    ['video/mp4', 'clip', { icon: 'video', color: 'red' }],
    ['', 'movie.mkv', { icon: 'video', color: 'red' }],
    ['application/pdf', 'will.pdf', { text: 'PDF', color: 'red' }],
    ['', 'letter.docx', { text: 'DOC', color: 'blue' }],
    ['', 'sheet.xls', { text: 'XLS', color: 'green' }],
    ['', 'deck.pptx', { text: 'PPT', color: 'orange' }],
    ['text/plain', 'notes.txt', { text: 'TXT', color: 'grey' }],
    ['', 'memo.rtf', { text: 'RTF', color: 'blue' }],
    ['', 'memo.odt', { text: 'ODT', color: 'blue' }],
    ['', 'backup.tar.gz', { icon: 'archive', color: 'purple' }],
    ['audio/mpeg', 'song.wav', { text: 'MP3', color: 'pink' }],
    ['application/octet-stream', 'README', { icon: 'file', color: 'grey' }],
  ])('%s %s', (mime, name, tile) => {
    expect(fileTile(mime, name)).toEqual(tile);
  });
});
