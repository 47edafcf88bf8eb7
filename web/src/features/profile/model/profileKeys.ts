// Which keys belong in the stored `InformationProfile`: the keys of the
// catalogue's controls (inside a list, "<list>.<n>.<field>" for any item n),
// the lists' count keys, the automatic keys of unnamed controls
// ("__auto__" + a number) and `_lastModified`. An import is checked
// against this before it may replace the profile.
import { CATALOGUE } from './catalogue/registry';
import type { PanelSpec } from './catalogue/types';
import { AUTO_KEY_PREFIX } from './formControls';

const ITEM = '<n>';
const AUTO_KEY = new RegExp(`^${AUTO_KEY_PREFIX}\\d+$`);

type Node = Record<string, unknown>;

function isElement(value: unknown): value is Node {
  return typeof value === 'object' && value !== null && typeof (value as Node).kind === 'string';
}

// Walks the catalogue's elements: every control with a key, every list's
// count key, and the elements inside blocks, groups and list items (found
// as arrays of elements, whatever their property is called).
function collect(elements: readonly unknown[], prefix: string, keys: Set<string>): void {
  for (const element of elements) {
    if (!isElement(element)) continue;
    // A shared key is the panel's own even inside a list item.
    if (typeof element.key === 'string') keys.add(element.sharedKey === true ? element.key : prefix + element.key);
    const isList = typeof element.path === 'string' && Array.isArray(element.item);
    if (isList && typeof element.countKey === 'string') keys.add(prefix + element.countKey);
    for (const [property, value] of Object.entries(element)) {
      if (!Array.isArray(value) || !value.some(isElement)) continue;
      const inner = isList && property === 'item' ? `${prefix}${String(element.path)}.${ITEM}.` : prefix;
      collect(value, inner, keys);
    }
  }
}

let catalogueKeys: Set<string> | null = null;

/** The catalogue's keys with "<n>" for every list index. */
export function keyTemplates(catalogue: Partial<Record<string, PanelSpec>> = CATALOGUE): Set<string> {
  const keys = new Set<string>();
  for (const panel of Object.values(catalogue)) {
    if (panel) collect(panel.elements, '', keys);
  }
  return keys;
}

/** A stored key with each index of a list item written as "<n>". */
function template(key: string): string {
  return key
    .split('.')
    .map((part) => (/^\d+$/.test(part) ? ITEM : part))
    .join('.');
}

export function isProfileKey(key: string): boolean {
  if (key === '_lastModified' || AUTO_KEY.test(key)) return true;
  catalogueKeys ??= keyTemplates();
  return catalogueKeys.has(template(key));
}
