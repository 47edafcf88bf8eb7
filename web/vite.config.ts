/// <reference types="vitest/config" />
import { mkdir, copyFile } from 'node:fs/promises';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import tailwindcss from '@tailwindcss/vite';
import react from '@vitejs/plugin-react';
import { defineConfig, type Plugin } from 'vite';

const here = path.dirname(fileURLToPath(import.meta.url));

// The program serves its stored pages by path (the path itself, then
// path.html, then path/index.html, then index.html). The interface is one
// single-page application, so every page route gets the same document, and
// the not-found page is reachable under /404 and /404.html.
const PAGE_FILES = [
  'home/index.html',
  'print/index.html',
  'shared/index.html',
  'auth/register/index.html',
  'auth/callback/index.html',
  '404.html',
  '404/index.html',
];

function pageRoutes(): Plugin {
  let outDir = 'dist';
  return {
    name: 'quillory-page-routes',
    apply: 'build',
    configResolved(config) {
      outDir = path.resolve(config.root, config.build.outDir);
    },
    async closeBundle() {
      const index = path.join(outDir, 'index.html');
      for (const file of PAGE_FILES) {
        const target = path.join(outDir, file);
        await mkdir(path.dirname(target), { recursive: true });
        await copyFile(index, target);
      }
    },
  };
}

export default defineConfig({
  plugins: [react(), tailwindcss(), pageRoutes()],
  resolve: {
    alias: { '@': path.join(here, 'src') },
  },
  base: '/',
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    sourcemap: false,
  },
  server: {
    port: 5173,
    strictPort: true,
  },
  test: {
    environment: 'jsdom',
    include: ['src/**/*.test.{ts,tsx}'],
    restoreMocks: true,
    setupFiles: ['src/test/setup.ts'],
    // The editor tests run the real load, verification and autosave timers;
    // beside the browser suites on a busy machine they need more than the
    // default 5 s.
    testTimeout: 30_000,
  },
});
