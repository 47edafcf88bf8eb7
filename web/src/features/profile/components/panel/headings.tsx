// Heading levels of a catalogue panel follow its nesting: the panel's title,
// its blocks, the lists and items inside them, so that no level is skipped
// however deep a list stands. The editor starts at level 1; a panel shown
// inside a dialog starts below the dialog's own title.
import { createContext, useContext, type ReactNode } from 'react';

const HeadingLevelContext = createContext(1);

/** The level of the headings inside `children`. */
export function HeadingLevel({ level, children }: { level: number; children: ReactNode }) {
  return <HeadingLevelContext.Provider value={level}>{children}</HeadingLevelContext.Provider>;
}

/** Headings inside `children` stand one level below the current one. */
export function Subheadings({ children }: { children: ReactNode }) {
  const level = useContext(HeadingLevelContext);
  return <HeadingLevelContext.Provider value={level + 1}>{children}</HeadingLevelContext.Provider>;
}

/** A heading at the current level (h6 at most). */
export function Heading({ className, id, children }: { className?: string; id?: string; children: ReactNode }) {
  const level = Math.min(Math.max(useContext(HeadingLevelContext), 1), 6);
  const Tag = `h${level}` as 'h1';
  return (
    <Tag id={id} className={className}>
      {children}
    </Tag>
  );
}
