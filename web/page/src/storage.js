// What the page keeps in local storage between visits: the source, its name and another table.

export const STORE = {
  source: 'assembla.source', sourceName: 'assembla.sourceName', table: 'assembla.table', tableName: 'assembla.tableName',
};

// Local storage may be full (a very large source): the page goes on without keeping it.
export function keep(key, value) {
  try { localStorage.setItem(key, value); } catch (full) { /* kept no longer */ }
}

export const kept = (key) => localStorage.getItem(key);
export const forget = (key) => localStorage.removeItem(key);

// The bytes of latin1 text kept in local storage, and back.
export const toStored = (bytes) => Array.from(bytes, (b) => String.fromCharCode(b)).join('');
export const fromStored = (text) => Uint8Array.from(text, (c) => c.charCodeAt(0));
