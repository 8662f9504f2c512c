import { fileURLToPath } from "node:url";
import { defineConfig } from "vitest/config";
import react from "@vitejs/plugin-react";
import tailwindcss from "@tailwindcss/vite";

const frontendDir = fileURLToPath(new URL(".", import.meta.url));

// The one build setting: where the listing service lives. The shell's CMake
// build passes the same origin that goes into the content security policy.
const serviceOrigin = process.env.PW_SERVICE_ORIGIN ?? "http://127.0.0.1:8787";

export default defineConfig({
  root: frontendDir,
  publicDir: "assets",
  plugins: [react(), tailwindcss()],
  define: {
    __PW_SERVICE_ORIGIN__: JSON.stringify(serviceOrigin),
  },
  build: {
    outDir: "../dist",
    emptyOutDir: true,
    // The shell embeds every file of dist/ and names only the entry script in
    // its policy's hash sources; the screens' chunks load under 'self'. No
    // preload helper or polyfill: the policy forbids inline scripts, and the
    // chunks come from the shell's own table, which answers at once.
    modulePreload: false,
    cssCodeSplit: false,
    assetsInlineLimit: 0,
    rolldownOptions: {
      output: {
        entryFileNames: "assets/index-[hash].js",
        // "index-" is the entry's alone, so a shared chunk never takes it.
        chunkFileNames: (chunk) => (chunk.name === "index" ? "assets/shared-[hash].js" : "assets/[name]-[hash].js"),
        assetFileNames: (asset) =>
          asset.names.some((name) => name.endsWith(".css")) ? "assets/index-[hash][extname]" : "assets/[name]-[hash][extname]",
      },
    },
  },
  server: { port: 5177, strictPort: true },
  test: {
    root: frontendDir,
    environment: "jsdom",
    include: ["**/*.test.{ts,tsx}"],
    setupFiles: ["./test-setup.ts"],
    css: false,
    // Screen tests render whole pages in jsdom; on a loaded two-core machine
    // a few of them need more than the default five seconds.
    testTimeout: 15_000,
  },
});
