export { ThemeProvider, useTheme, THEME_STORAGE_KEY, type Theme, type ThemeValue } from './components/ThemeProvider';
