// Where a source and a table come from: the examples' menu, a file opened or dropped, the
// shipped table or another one.
import { STORE, forget, keep, toStored } from './storage.js';

const $ = (id) => document.getElementById(id);

// files: the fetched examples; setSource(bytes, word): puts a file's bytes in the editor.
export function wireExamples(files, setSource) {
  const menu = $('examples');
  for (const name of files.names) {
    const option = document.createElement('option');
    option.value = option.textContent = name;
    menu.append(option);
  }
  menu.addEventListener('change', async () => {
    if (!menu.value) return;
    setSource(files.examples.get(menu.value), menu.value);
    menu.value = '';
  });
  // An arrow or a letter on the closed menu would pick an example at once, and the source in
  // the editor would be gone: from the keyboard the menu is opened (Space, Alt-Down) and an
  // example picked in it with Enter.
  const moves = new Set(['ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight', 'Home', 'End', 'PageUp', 'PageDown']);
  menu.addEventListener('keydown', (event) => {
    if (event.altKey || event.ctrlKey || event.metaKey) return;
    if (moves.has(event.key) || (event.key.length === 1 && event.key !== ' ')) event.preventDefault();
  });
}

export function wireOpenSource(setSource) {
  const openSource = async (file) => setSource(new Uint8Array(await file.arrayBuffer()), file.name);
  $('open').addEventListener('change', (event) => {
    if (event.target.files[0]) openSource(event.target.files[0]);
    event.target.value = '';
  });
  document.addEventListener('dragover', (event) => event.preventDefault());
  document.addEventListener('drop', (event) => {
    event.preventDefault();
    const file = event.dataTransfer.files[0];
    if (file) openSource(file);
  });
}

// tables: {table, name, shipped}, changed in place; changed(): called after each change.
export function wireTables(tables, changed) {
  const show = () => {
    $('table-name').textContent = tables.name;
    $('shipped-table').hidden = tables.table === tables.shipped;
  };
  show();
  $('open-table').addEventListener('change', async (event) => {
    const file = event.target.files[0];
    if (!file) return;
    tables.table = new Uint8Array(await file.arrayBuffer());
    tables.name = file.name;
    keep(STORE.table, toStored(tables.table));
    keep(STORE.tableName, tables.name);
    event.target.value = '';
    show();
    changed();
  });
  $('shipped-table').addEventListener('click', () => {
    tables.table = tables.shipped;
    tables.name = 'dicotomi.txt';
    forget(STORE.table);
    forget(STORE.tableName);
    show();
    changed();
  });
}
