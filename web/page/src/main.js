// The page: the editor with its findings, the table, the run on the screen, the downloads.
import { fromFileText, toFileText, useColumns } from './columns.js';
import { makeCodePage } from './codepage.js';
import { makeEditor } from './editor.js';
import { parseFindings } from './findings.js';
import { makeKeys, runProgram } from './programs.js';
import { makeScreen } from './terminal.js';

const STORE = { source: 'assembla.source', table: 'assembla.table', tableName: 'assembla.tableName' };
const $ = (id) => document.getElementById(id);
const decoder = new TextDecoder();

// Local storage may be full (a very large source): the page goes on without keeping it.
function keep(key, value) {
  try { localStorage.setItem(key, value); } catch (full) { /* kept no longer */ }
}

async function loadCore() {
  const createPrograms = window.createPrograms;
  // A server that does not name .wasm files application/wasm refuses streaming: then whole.
  const wasm = await WebAssembly.compileStreaming(fetch('programs.wasm')).catch(
    async () => WebAssembly.compile(await fetchBytes('programs.wasm')));
  const glyphs = await createPrograms({
    instantiateWasm: (imports, done) => {
      WebAssembly.instantiate(wasm, imports).then((instance) => done(instance, wasm));
      return {};
    },
  });
  useColumns((field, last) => glyphs._webFieldColumn(field, last ? 1 : 0));
  return { createPrograms, wasm, codePage: makeCodePage(glyphs) };
}

async function fetchBytes(url) {
  const response = await fetch(url);
  if (!response.ok) throw new Error(`${url}: ${response.status}`);
  return new Uint8Array(await response.arrayBuffer());
}

// The bytes of latin1 text kept in local storage, and back.
const toStored = (bytes) => Array.from(bytes, (b) => String.fromCharCode(b)).join('');
const fromStored = (text) => Uint8Array.from(text, (c) => c.charCodeAt(0));

function download(link, name, bytes) {
  if (link.href) URL.revokeObjectURL(link.href);
  link.href = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
  link.download = name;
  link.hidden = false;
}

async function start() {
  const core = await loadCore();
  // Everything the page uses is fetched now: once loaded it works offline.
  const files = await (await fetch('files/index.json')).json();
  const shippedTable = await fetchBytes('files/dicotomi.txt');
  const exampleBytes = new Map(await Promise.all(files.examples.map(
    async (name) => [name, await fetchBytes('files/examples/' + name)])));
  const page = { core, checks: 0, checking: null, state: 'idle', status: null, firstScreenMs: null };
  window.assemblaPage = page;  // what the browser tests read

  let table = shippedTable;
  let tableName = 'dicotomi.txt';
  if (localStorage.getItem(STORE.table) !== null) {
    table = fromStored(localStorage.getItem(STORE.table));
    tableName = localStorage.getItem(STORE.tableName) || 'table';
  }
  const showTable = () => { $('table-name').textContent = tableName; $('shipped-table').hidden = table === shippedTable; };
  showTable();

  const sourceBytes = () => core.codePage.toBytes(toFileText(editor.text));
  const note = (text) => { $('note').textContent = text; };

  // Check as the person types: the latest text wins, one check at a time.
  let checkWanted = false;
  async function check() {
    if (page.checking) { checkWanted = true; return; }
    const drive = new Map([['vessanto.txt', sourceBytes()], ['dicotomi.txt', table]]);
    page.checking = runProgram(core.createPrograms, core.wasm,
      { program: 'assembla', mode: true, drive, keys: makeKeys(false) });
    let result;
    try {
      result = await page.checking;
    } catch (error) {
      result = { output: new Uint8Array(0), error: new TextEncoder().encode(String(error)) };
    }
    const { findings, summary } = parseFindings(decoder.decode(result.output) + decoder.decode(result.error));
    editor.setMarks(findings);
    $('summary').textContent = summary;
    const list = $('findings');
    list.replaceChildren(...findings.map((f) => {
      const item = document.createElement('li');
      item.className = 'finding ' + f.severity;
      item.textContent = `${f.line}:${f.column}: ${f.severity}: ${f.message}`;
      item.dataset.line = f.line;
      item.dataset.column = f.column;
      item.addEventListener('click', () => editor.goTo(f.line, f.column));
      return item;
    }));
    page.findings = findings.map((f) => f.text);
    page.summary = summary;
    page.checks++;
    page.checking = null;
    if (checkWanted) { checkWanted = false; check(); }
  }

  const editor = makeEditor(
    { ruler: $('ruler'), gutter: $('gutter'), highlight: $('highlight'), area: $('source') },
    (text, cut) => {
      keep(STORE.source, text);
      if (cut.length) note(`line ${cut.join(', ')} cut to 33 columns`);
      check();
    });

  function setSource(bytes, word) {
    const { text, lfAlone } = fromFileText(core.codePage.toText(bytes));
    editor.text = text;
    keep(STORE.source, text);
    note(lfAlone ? `${word}: LF line ends converted to CR LF` : word);
    check();
  }

  // The examples' menu.
  const menu = $('examples');
  for (const name of files.examples) {
    const option = document.createElement('option');
    option.value = option.textContent = name;
    menu.append(option);
  }
  menu.addEventListener('change', async () => {
    if (!menu.value) return;
    setSource(exampleBytes.get(menu.value), menu.value);
    menu.value = '';
  });

  async function openSource(file) {
    setSource(new Uint8Array(await file.arrayBuffer()), file.name);
  }
  $('open').addEventListener('change', (event) => { if (event.target.files[0]) openSource(event.target.files[0]); event.target.value = ''; });
  document.addEventListener('dragover', (event) => event.preventDefault());
  document.addEventListener('drop', (event) => {
    event.preventDefault();
    const file = event.dataTransfer.files[0];
    if (file) openSource(file);
  });
  $('open-table').addEventListener('change', async (event) => {
    const file = event.target.files[0];
    if (!file) return;
    table = new Uint8Array(await file.arrayBuffer());
    tableName = file.name;
    keep(STORE.table, toStored(table));
    keep(STORE.tableName, tableName);
    event.target.value = '';
    showTable();
    check();
  });
  $('shipped-table').addEventListener('click', () => {
    table = shippedTable;
    tableName = 'dicotomi.txt';
    localStorage.removeItem(STORE.table);
    localStorage.removeItem(STORE.tableName);
    showTable();
    check();
  });

  // Run: assembla on the screen, the outputs, then vedibit on the bit file.
  const screen = makeScreen($('terminal'));
  page.screen = screen;
  const status = (text) => { $('run-status').textContent = text; };
  $('run').addEventListener('click', async () => {
    if (page.state !== 'idle' && page.state !== 'done') return;
    $('run').disabled = true;
    for (const id of ['dl-listing', 'dl-bits', 'dl-bytes']) $(id).hidden = true;
    $('bytes-note').textContent = '';
    const drive = new Map([['vessanto.txt', sourceBytes()], ['dicotomi.txt', table]]);
    page.state = 'assembla';
    page.firstScreenMs = null;
    status('assembla runs: Enter goes on, Ctrl-C stops');
    const started = performance.now();
    const firstScreen = () => { page.firstScreenMs = performance.now() - started; };
    const waitsBefore = screen.waits;
    const timer = setInterval(() => {
      if (screen.waits > waitsBefore && screen.pendingWrites === 0) { clearInterval(timer); firstScreen(); }
    }, 5);
    screen.term.focus();
    const assembled = await screen.run(core, 'assembla', drive);
    clearInterval(timer);
    page.status = assembled.status;
    status(`assembla ended with status ${assembled.status}`);
    if (drive.has('listing.txt')) download($('dl-listing'), 'listing.txt', drive.get('listing.txt'));
    if (drive.has('macchin.dat')) {
      download($('dl-bits'), 'macchin.dat', drive.get('macchin.dat'));
      const bytes = await runProgram(core.createPrograms, core.wasm,
        { program: 'vedibit', mode: true, drive: new Map(drive), keys: makeKeys(false) });
      if (bytes.status === 0) download($('dl-bytes'), 'code.bin', bytes.output);
      else $('bytes-note').textContent = decoder.decode(bytes.error).trim();
    }
    if (assembled.status === 0) {
      page.state = 'vedibit';
      status('vedibit shows macchin.dat: Enter goes on, Ctrl-C stops');
      const viewed = await screen.run(core, 'vedibit', drive);
      page.status = viewed.status;
      status(`assembla ended with status 0, vedibit with status ${viewed.status}`);
    }
    page.state = 'done';
    $('run').disabled = false;
  });

  const kept = localStorage.getItem(STORE.source);
  if (kept !== null) {
    editor.text = kept;
    check();
  } else {
    setSource(exampleBytes.get(files.examples[0]), files.examples[0]);
  }
  page.state = 'idle';
  page.ready = true;
}

// The service worker keeps the page's files for a reload without the network.
if ('serviceWorker' in navigator) navigator.serviceWorker.register('sw.js').catch(() => {});

start().catch((error) => { document.body.dataset.failed = String(error); $('note').textContent = String(error); });
