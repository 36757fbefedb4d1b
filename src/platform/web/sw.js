// The page's service worker: after one visit the page opens and plays
// without a network. Installing keeps every file of the page in a cache
// named after the release's version and a digest of the files (written in
// at build time); a page of another build brings a new worker, whose cache
// replaces the old one once it is complete. Requests for the page's files
// are answered from the cache (the query string does not matter: ?fps=30
// is the same index.html), everything else from the network.
'use strict';

const CACHE = '@CACHE_NAME@';
const FILES = @FILE_LIST@;

self.addEventListener('install', (event) => {
  // The page registers the worker once it has downloaded everything, so
  // these requests are answered by the browser's HTTP cache where the
  // server allows it (or by a 304), not downloaded twice.
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(FILES)).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
                      .then((names) => Promise.all(names.filter((name) => name.startsWith('qor-') && name !== CACHE)
                                                       .map((name) => caches.delete(name))))
                      .then(() => self.clients.claim()));
});

// The name of a file of the page that `request` asks for, or null.
function pageFile(request) {
  const url = new URL(request.url);
  const scope = new URL(self.registration.scope);
  if (request.method !== 'GET' || url.origin !== scope.origin || !url.pathname.startsWith(scope.pathname))
    return null;
  const name = url.pathname.slice(scope.pathname.length) || 'index.html';
  return FILES.includes(name) ? name : null;
}

self.addEventListener('fetch', (event) => {
  const name = pageFile(event.request);
  if (!name) return;
  event.respondWith(caches.open(CACHE)
                        .then((cache) => cache.match(name))
                        .then((kept) => kept || fetch(event.request)));
});
