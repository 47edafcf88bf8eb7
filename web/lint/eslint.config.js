// ESLint for web/src: the recommended JavaScript and TypeScript rules, the
// rules of React hooks, and the boundaries of the layout:
// - a feature is reached from outside only through its public entry
//   (`@/features/<name>`, its index.ts); inside a feature, files import each
//   other by relative paths that stay inside it;
// - a feature keeps index.ts at its top and everything else in api/,
//   components/ or model/;
// - lib/ and components/ are shared below the features and import none;
//   features do not import app/, which composes them;
// - lib/ keeps the transport only: it names none of the features' native
//   commands and none of their endpoints of the cloud service (those live in
//   each feature's api/);
// - a view of the home page is named by `ViewId`, never typed as a plain
//   text, and no text is cast to one (`viewIdOf` reads one from outside);
// - only lib/native asks `isAppWindow()`; everyone else asks the page's
//   `NativeBridge` (`nativeBridge().inAppWindow`) or lets it answer;
// - no module imports itself through others: an import cycle, static or
//   through `import()` (type-only imports aside), is refused
//   (eslint-plugin-import-x's no-cycle, with the `@/` paths of
//   tsconfig.json). The home page's files, in particular, wait for the
//   first reads through app/home/firstReads.ts, never through the module
//   that loads the home page.
// The planted breaches of cases.test.mjs show the rules refusing them
// (`npm run lint:cases`).
// Run from web/ (file patterns are relative to it): `npm run lint`, which
// the test command runs too.
import path from 'node:path';
import js from '@eslint/js';
import { createNodeResolver, importX } from 'eslint-plugin-import-x';
import reactHooks from 'eslint-plugin-react-hooks';
import globals from 'globals';
import tseslint from 'typescript-eslint';

const TSCONFIG = path.join(import.meta.dirname, '..', 'tsconfig.json');

const FEATURE_INTERNALS = {
  regex: '^@/features/[^/]+/',
  message: 'Import a feature through its public entry, @/features/<name> (its index.ts).',
};
const APP = { regex: '^@/app(/|$)', message: 'Only app/ composes the features; nothing imports it.' };
const ANY_FEATURE = { regex: '^@/features/', message: 'Shared code (lib/, components/) imports no feature.' };

const IS_APP_WINDOW_MESSAGE = 'Ask the page\'s bridge instead (nativeBridge().inAppWindow), or let it answer (nativeBridge().run); isAppWindow() is for lib/native.';
const IS_APP_WINDOW_IMPORT = { name: '@/lib/native/bridge', importNames: ['isAppWindow'], message: IS_APP_WINDOW_MESSAGE };

// A relative path that climbs out of the feature a file at this depth stands in.
function leavesFeature(depth) {
  return {
    regex: `^(\\.\\./){${depth},}`,
    message: 'Reach another feature through @/features/<name>, not by a relative path.',
  };
}

/** The import rule: these patterns, and (outside lib/native) no isAppWindow. */
const restrict = (patterns, { isAppWindow = false } = {}) => ({
  'no-restricted-imports': ['error', { paths: isAppWindow ? [] : [IS_APP_WINDOW_IMPORT], patterns }],
});

// ---- the syntax rules ---------------------------------------------------------

const VIEW_MESSAGE = 'Name a view of the home page by ViewId (@/lib/homeNavigation), not by a plain text.';
/** A view or a navigation typed as a plain text. */
const VIEW_TYPES = [
  { selector: "Identifier[name='view'] > TSTypeAnnotation > TSStringKeyword", message: VIEW_MESSAGE },
  { selector: "TSPropertySignature[key.name='view'] > TSTypeAnnotation > TSStringKeyword", message: VIEW_MESSAGE },
  {
    selector: "TSMethodSignature[key.name=/^(navigate|onNavigate|onSelectView)$/] > Identifier:first-child > TSTypeAnnotation > TSStringKeyword",
    message: VIEW_MESSAGE,
  },
];
/** A text forced into a ViewId. */
const VIEW_CASTS = [
  {
    selector: ":matches(TSAsExpression, TSTypeAssertion) > TSTypeReference[typeName.name='ViewId']",
    message: 'Do not cast to ViewId; read a text from outside with viewIdOf.',
  },
];
const IS_APP_WINDOW_CALLS = [{ selector: "CallExpression[callee.name='isAppWindow']", message: IS_APP_WINDOW_MESSAGE }];

// The commands of the shell's own facilities, which the bridge, the shell's
// plugins and the credential map in lib/native send themselves; every other
// command is a feature's.
const SHELL_COMMANDS = [
  'plugin:[a-z-]+\\|[a-z_]+',
  'initialize_app',
  'get_public_key',
  'get_data_dir_cmd',
  'open_data_dir_cmd',
  'check_biometric_availability',
  'authenticate_biometric',
  'get_credential',
  'store_credential',
  'delete_credential',
];
const TRANSPORT_MESSAGE = 'lib/ keeps the transport only: a feature\'s commands and endpoints live in its api/ (features/<name>/api).';
/** A feature's command or endpoint named in lib/. */
const FEATURE_CALLS = [
  {
    selector: `:matches(CallExpression[callee.property.name=/^(invoke|invokeBytes|call)$/], CallExpression[callee.name=/^(invoke|invokeBytes)$/]) > Literal:first-child:not([value=/^(${SHELL_COMMANDS.join('|')})$/])`,
    message: TRANSPORT_MESSAGE,
  },
  { selector: "TemplateLiteral > Identifier[name='V1']", message: TRANSPORT_MESSAGE },
  { selector: 'Literal[value=/^\\/api\\/v1\\/(?!auth\\/)[a-z]/]', message: TRANSPORT_MESSAGE },
];

// Reports each file it is given: the config hands it the files that stand
// outside the layout of a feature.
const LAYOUT_PLUGIN = {
  rules: {
    'feature-folders': {
      meta: {
        type: 'problem',
        messages: {
          misplaced: "A feature's files live in its api/, components/ or model/; index.ts is its only file at the top.",
        },
      },
      create: (context) => ({ Program: (node) => context.report({ node, messageId: 'misplaced' }) }),
    },
  },
};

const syntax = (...groups) => ({ 'no-restricted-syntax': ['error', ...groups.flat()] });

const TESTS = ['src/**/*.test.{ts,tsx}', 'src/test/**/*.{ts,tsx}', 'src/**/testing/**/*.{ts,tsx}'];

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
      // The rules of hooks and the plugin's compiler-based rules (purity,
      // refs read during render, state set in effects, memoization kept...);
      // a missing dependency is an error here, not a warning.
      ...reactHooks.configs.recommended.rules,
      'react-hooks/exhaustive-deps': 'error',
      '@typescript-eslint/no-unused-vars': ['error', { argsIgnorePattern: '^_', varsIgnorePattern: '^_' }],
      ...restrict([FEATURE_INTERNALS]),
      ...syntax(VIEW_TYPES, VIEW_CASTS, IS_APP_WINDOW_CALLS),
    },
  },
  // A file at depth N inside its feature climbs at most N - 1 folders.
  ...[1, 2, 3, 4, 5].map((depth) => ({
    files: [`src/features/*/${'*/'.repeat(depth - 1)}*.{ts,tsx}`],
    rules: restrict([FEATURE_INTERNALS, APP, leavesFeature(depth)]),
  })),
  // No import cycles. Packages are not followed: only our own modules can
  // close a cycle.
  {
    files: ['src/**/*.{ts,tsx}'],
    plugins: { 'import-x': importX },
    settings: {
      'import-x/extensions': ['.ts', '.tsx'],
      'import-x/parsers': { '@typescript-eslint/parser': ['.ts', '.tsx'] },
      'import-x/resolver-next': [createNodeResolver({ tsconfig: { configFile: TSCONFIG }, extensions: ['.ts', '.tsx', '.js'] })],
    },
    rules: { 'import-x/no-cycle': ['error', { ignoreExternal: true }] },
  },
  // Every feature is laid out alike: index.ts, and the rest in api/, components/ and model/.
  {
    files: ['src/features/**/*.{ts,tsx}'],
    ignores: ['src/features/*/index.ts', 'src/features/*/api/**', 'src/features/*/components/**', 'src/features/*/model/**'],
    plugins: { layout: LAYOUT_PLUGIN },
    rules: { 'layout/feature-folders': 'error' },
  },
  {
    files: ['src/lib/**/*.{ts,tsx}', 'src/components/**/*.{ts,tsx}'],
    rules: { ...restrict([ANY_FEATURE, APP]), ...syntax(VIEW_TYPES, VIEW_CASTS, IS_APP_WINDOW_CALLS, FEATURE_CALLS) },
  },
  {
    files: ['src/lib/native/**/*.{ts,tsx}'],
    rules: { ...restrict([ANY_FEATURE, APP], { isAppWindow: true }), ...syntax(VIEW_TYPES, VIEW_CASTS, FEATURE_CALLS) },
  },
  // The one place that reads a ViewId from a text.
  { files: ['src/lib/homeNavigation.ts'], rules: syntax(VIEW_TYPES, IS_APP_WINDOW_CALLS, FEATURE_CALLS) },
  // Tests may build a view the union does not have, and drive the transport with any command.
  { files: TESTS, rules: syntax(VIEW_TYPES, IS_APP_WINDOW_CALLS) },
);
