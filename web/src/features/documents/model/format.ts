// Texts the documents view shows for a file: its size, its upload time and
// the tile that stands for it when there is no preview.

const UNITS = ['B', 'KB', 'MB', 'GB'] as const;

/**
 * A byte count in the largest unit it reaches (up to GB), rounded to two
 * decimals: "0 B", "1.5 KB", "2.25 MB". The details dialog names the first
 * unit "Bytes" ("0 Bytes", "512 Bytes").
 */
export function formatSize(bytes: number, firstUnit: 'B' | 'Bytes' = 'B'): string {
  const units = [firstUnit, ...UNITS.slice(1)];
  if (!Number.isFinite(bytes) || bytes <= 0) return `0 ${firstUnit}`;
  const index = Math.min(Math.floor(Math.log(bytes) / Math.log(1024)), units.length - 1);
  const value = Math.round((bytes / 1024 ** index) * 100) / 100;
  return `${value} ${units[index]}`;
}

/** The upload time as a US English date and time; "Unknown" without one, "Invalid date" when it cannot be read. */
export function formatUploaded(createdAt: string | null | undefined): string {
  if (!createdAt) return 'Unknown';
  const date = new Date(createdAt);
  if (Number.isNaN(date.getTime())) return 'Invalid date';
  return date.toLocaleString('en-US', { year: 'numeric', month: 'long', day: 'numeric', hour: '2-digit', minute: '2-digit' });
}

export type TileIcon = 'image' | 'video' | 'archive' | 'file';
export type TileColor = 'purple' | 'red' | 'blue' | 'green' | 'orange' | 'grey' | 'pink';

/** The tile of a file without a preview: an icon or a short text, and its colour. */
export interface FileTile {
  icon?: TileIcon;
  text?: string;
  color: TileColor;
}

export function extensionOf(name: string): string {
  const dot = name.lastIndexOf('.');
  return dot < 0 ? '' : name.slice(dot + 1).toLowerCase();
}

export function fileTile(mime: string, name: string): FileTile {
  const type = mime.toLowerCase();
  const ext = extensionOf(name);
  if (type.startsWith('image/') || ['jpg', 'jpeg', 'png', 'gif', 'svg', 'webp'].includes(ext)) return { icon: 'image', color: 'purple' };
  if (type.startsWith('video/') || ['mp4', 'mov', 'avi', 'mkv'].includes(ext)) return { icon: 'video', color: 'red' };
  if (ext === 'pdf') return { text: 'PDF', color: 'red' };
  if (ext === 'doc' || ext === 'docx') return { text: 'DOC', color: 'blue' };
  if (ext === 'xls' || ext === 'xlsx') return { text: 'XLS', color: 'green' };
  if (ext === 'ppt' || ext === 'pptx') return { text: 'PPT', color: 'orange' };
  if (ext === 'txt') return { text: 'TXT', color: 'grey' };
  if (ext === 'rtf' || ext === 'odt') return { text: ext.toUpperCase(), color: 'blue' };
  if (['zip', 'rar', 'tar', 'gz'].includes(ext)) return { icon: 'archive', color: 'purple' };
  if (['mp3', 'wav', 'ogg'].includes(ext)) return { text: 'MP3', color: 'pink' };
  return { icon: 'file', color: 'grey' };
}
