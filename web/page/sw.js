// Keeps the page's own files so that it opens and converts without a network. Each request goes
// to the network first, so a new version is picked up at once; the kept copy serves when the
// network fails.
const CACHE = "hyconv-page";
const FILES = ["./", "index.html", "style.css", "app.js", "worker.js",
               "hyconv/index.js", "hyconv/hyconv-core.mjs", "hyconv/hyconv-core.wasm"];

self.addEventListener("install", (event) => {
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(FILES)).then(() => self.skipWaiting()));
});
self.addEventListener("activate", (event) => event.waitUntil(self.clients.claim()));

self.addEventListener("fetch", (event) => {
  const request = event.request;
  if (request.method !== "GET" || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith(
    fetch(request)
      .then((response) => {
        if (response.ok) {
          const copy = response.clone();
          caches.open(CACHE).then((cache) => cache.put(request, copy));
        }
        return response;
      })
      .catch(() => caches.match(request, { ignoreSearch: true }).then((kept) => kept || Response.error())),
  );
});
