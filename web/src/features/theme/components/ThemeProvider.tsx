import { createContext, useCallback, useContext, useEffect, useMemo, useState, type ReactNode } from 'react';
import { localGet, localSet } from '@/lib/storage';

export type Theme = 'light' | 'dark';
export const THEME_STORAGE_KEY = 'app-theme';

export function applyTheme(theme: Theme, root: Element = document.documentElement): void {
  root.classList.toggle('dark', theme === 'dark');
}

export interface ThemeValue {
  theme: Theme;
  setTheme(theme: Theme): void;
  toggleTheme(): void;
}

const ThemeContext = createContext<ThemeValue | null>(null);

function storedTheme(): Theme | null {
  const stored = localGet(THEME_STORAGE_KEY);
  return stored === 'light' || stored === 'dark' ? stored : null;
}

export function ThemeProvider({ children }: { children: ReactNode }) {
  const [theme, setThemeState] = useState<Theme>(() => storedTheme() ?? 'light');

  useEffect(() => {
    const stored = storedTheme();
    if (stored) applyTheme(stored);
  }, []);

  const setTheme = useCallback((next: Theme) => {
    localSet(THEME_STORAGE_KEY, next);
    setThemeState(next);
    applyTheme(next);
  }, []);

  const toggleTheme = useCallback(() => setTheme(theme === 'dark' ? 'light' : 'dark'), [setTheme, theme]);

  const value = useMemo(() => ({ theme, setTheme, toggleTheme }), [theme, setTheme, toggleTheme]);
  return <ThemeContext.Provider value={value}>{children}</ThemeContext.Provider>;
}

export function useTheme(): ThemeValue {
  const value = useContext(ThemeContext);
  if (!value) throw new Error('useTheme must be used within a ThemeProvider');
  return value;
}
