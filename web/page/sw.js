// The page's service worker: every file of the page kept, so that a reload works offline too.
// The network comes first (a teacher's new version shows at once); the kept copy answers when
// there is none.
const KEPT = 'assembla-page';
const FILES = ['./', 'index.html', 'style.css', 'xterm.css', 'programs.js', 'page.js',
  'option_worker.js', 'programs.wasm', 'guide.html', 'guide.css', 'files/index.json',
  'files/dicotomi.txt'];

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(KEPT);
    await cache.addAll(FILES);
    const { examples } = await (await cache.match('files/index.json')).json();
    await cache.addAll(examples.map((name) => 'files/examples/' + name));
    await self.skipWaiting();
  })());
});

self.addEventListener('activate', (event) => event.waitUntil(self.clients.claim()));

self.addEventListener('fetch', (event) => {
  if (event.request.method !== 'GET') return;
  event.respondWith((async () => {
    try {
      const response = await fetch(event.request);
      if (response.ok) {
        const copy = response.clone();
        event.waitUntil(caches.open(KEPT).then((cache) => cache.put(event.request, copy)));
      }
      return response;
    } catch (offline) {
      const kept = await caches.match(event.request, { ignoreSearch: true });
      if (kept) return kept;
      throw offline;
    }
  })());
});
