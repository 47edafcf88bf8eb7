import { Archive, File, Film, Image } from 'lucide-react';
import { cn } from '@/lib/utils';
import { fileTile, type TileColor, type TileIcon } from '../model/format';

const COLORS: Record<TileColor, string> = {
  // The shade of 700 keeps the tile's text (PDF, DOC ...) at a contrast of 4.5:1 or more on its background.
  purple: 'text-purple-700 bg-purple-100',
  red: 'text-red-700 bg-red-100',
  blue: 'text-blue-700 bg-blue-100',
  green: 'text-green-700 bg-green-100',
  orange: 'text-orange-700 bg-orange-100',
  grey: 'text-gray-700 bg-gray-100',
  pink: 'text-pink-700 bg-pink-100',
};

const ICONS: Record<TileIcon, typeof File> = { image: Image, video: Film, archive: Archive, file: File };

/** The tile that stands for a file without a preview. */
export function FileTileIcon({ mime, name, className }: { mime: string; name: string; className?: string }) {
  const tile = fileTile(mime, name);
  const Icon = tile.icon ? ICONS[tile.icon] : null;
  return (
    <span className={cn('flex items-center justify-center rounded-lg text-xs font-bold', COLORS[tile.color], className)} aria-hidden>
      {Icon ? <Icon className="h-7 w-7" /> : tile.text}
    </span>
  );
}
