// ESLint for web/src: the recommended JavaScript and TypeScript rules, the
// rules of React hooks, and the boundaries of the layout:
// - a feature is reached from outside only through its public entry
//   (`@/features/<name>`, its index.ts); inside a feature, files import each
//   other by relative paths that stay inside it;
// - lib/ and components/ are shared below the features and import none;
//   features do not import app/, which composes them.
// Run from web/ (file patterns are relative to it): `npm run lint`, which
// the test command runs too.
import js from '@eslint/js';
import reactHooks from 'eslint-plugin-react-hooks';
import globals from 'globals';
import tseslint from 'typescript-eslint';

const FEATURE_INTERNALS = {
  regex: '^@/features/[^/]+/',
  message: 'Import a feature through its public entry, @/features/<name> (its index.ts).',
};
const APP = { regex: '^@/app(/|$)', message: 'Only app/ composes the features; nothing imports it.' };
const ANY_FEATURE = { regex: '^@/features/', message: 'Shared code (lib/, components/) imports no feature.' };

// A relative path that climbs out of the feature a file at this depth stands in.
function leavesFeature(depth) {
  return {
    regex: `^(\\.\\./){${depth},}`,
    message: 'Reach another feature through @/features/<name>, not by a relative path.',
  };
}

const restrict = (...patterns) => ({ 'no-restricted-imports': ['error', { patterns }] });

export default tseslint.config(
  {
    ignores: ['dist/**', 'node_modules/**', 'lint/**', 'vite.config.ts'],
  },
  {
    files: ['src/**/*.{ts,tsx}'],
    extends: [js.configs.recommended, ...tseslint.configs.recommended],
    plugins: { 'react-hooks': reactHooks },
    languageOptions: {
      ecmaVersion: 2023,
      sourceType: 'module',
      globals: { ...globals.browser },
    },
    rules: {
      // The rules of hooks. The plugin's compiler-oriented rules (refs read
      // during render, state set in effects) are not switched on.
      'react-hooks/rules-of-hooks': 'error',
      'react-hooks/exhaustive-deps': 'error',
      '@typescript-eslint/no-unused-vars': ['error', { argsIgnorePattern: '^_', varsIgnorePattern: '^_' }],
      ...restrict(FEATURE_INTERNALS),
    },
  },
  { files: ['src/features/*/*.{ts,tsx}'], rules: restrict(FEATURE_INTERNALS, APP, leavesFeature(1)) },
  { files: ['src/features/*/*/*.{ts,tsx}'], rules: restrict(FEATURE_INTERNALS, APP, leavesFeature(2)) },
  { files: ['src/features/*/*/*/*.{ts,tsx}'], rules: restrict(FEATURE_INTERNALS, APP, leavesFeature(3)) },
  { files: ['src/lib/**/*.{ts,tsx}', 'src/components/**/*.{ts,tsx}'], rules: restrict(ANY_FEATURE, APP) },
);
