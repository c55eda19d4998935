// Keeps the page's own files so that it opens at once and converts without a network. They are
// served from the kept copy first; the browser checks this script for a new version in the
// background, and a new version (a new VERSION, stamped by web/build.sh from the files' content)
// fetches all the files into a cache of its own before it takes over, so the script and the
// WebAssembly are always replaced together. Anything else is fetched with a time limit, so that a
// network that never answers cannot hold the page.
const VERSION = "@VERSION@";
const CACHE = `hyconv-page-${VERSION}`;
const FILES = ["./", "index.html", "style.css", "app.js", "worker.js", "counts.js",
               "schemes.html", "hyconv/index.js", "hyconv/hyconv-core.mjs", "hyconv/hyconv-core.wasm"];
const NETWORK_LIMIT_MS = 5000;

self.addEventListener("install", (event) => {
  // Past the browser's HTTP cache, so that every file is the new version's.
  const fresh = FILES.map((file) => new Request(file, { cache: "reload" }));
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(fresh)).then(() => self.skipWaiting()));
});

self.addEventListener("activate", (event) => {
  event.waitUntil(caches.keys()
    .then((keys) => Promise.all(keys.filter((k) => k.startsWith("hyconv-page") && k !== CACHE).map((k) => caches.delete(k))))
    .then(() => self.clients.claim()));
});

function fetchWithin(request, ms) {
  const abort = new AbortController();
  const timer = setTimeout(() => abort.abort(), ms);
  return fetch(request, { signal: abort.signal }).finally(() => clearTimeout(timer));
}

self.addEventListener("fetch", (event) => {
  const request = event.request;
  if (request.method !== "GET" || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith(caches.open(CACHE).then(async (cache) => {
    const kept = await cache.match(request, { ignoreSearch: true });
    if (kept) return kept;
    try {
      const response = await fetchWithin(request, NETWORK_LIMIT_MS);
      if (response.ok) cache.put(request, response.clone());
      return response;
    } catch {
      return Response.error();
    }
  }));
});
