// The page: the editor with its findings, the table, the run on the screen, the downloads.
import { fromFileText, toFileText } from './columns.js';
import { fetchFiles, loadCore } from './core.js';
import { makeChecker } from './checker.js';
import { startOffThread } from './off_thread.js';
import { makeEditor } from './editor.js';
import { followEditor } from './explainer.js';
import { wireRun } from './runner.js';
import { makeSourceName } from './source_name.js';
import { leaveLink, sourceOfLink, wireShare } from './share.js';
import { wireExamples, wireOpenSource, wireTables } from './sources.js';
import { STORE, fromStored, keep, kept } from './storage.js';
import { wireStepper } from './stepper.js';
import { makeScreen } from './terminal.js';

const $ = (id) => document.getElementById(id);
const note = (text) => { $('note').textContent = text; };

// Line numbers for the header's note: a paste may cut thousands, which would fill the page.
function linesNamed(lines, named = 10) {
  if (lines.length <= named) return lines.join(', ');
  return `${lines.slice(0, named).join(', ')} and ${lines.length - named} more`;
}

// The name kept with the source, or the run's own where none was kept.
function keptName() {
  try {
    const { name, changed } = JSON.parse(kept(STORE.sourceName));
    if (typeof name === 'string' && name !== '') return { name, changed: changed === true };
  } catch { /* none, or not one of the page's */ }
  return { name: 'vessanto.txt', changed: false };
}

// The table in use: another one kept from an earlier visit, else the shipped one.
function tablesAtStart(shipped) {
  const tables = { table: shipped, name: 'dicotomi.txt', shipped };
  if (kept(STORE.table) !== null) {
    tables.table = fromStored(kept(STORE.table));
    tables.name = kept(STORE.tableName) || 'table';
  }
  return tables;
}

async function start() {
  const core = await loadCore();
  const files = await fetchFiles();
  const page = { core, checks: 0, checking: null, state: 'idle', status: null, firstScreenMs: null };
  window.assemblaPage = page;  // what the browser tests read

  const tables = tablesAtStart(files.table);
  // The files of a run: the stepping's lines are counted in the text as it is now.
  const drive = () => {
    editor.assembledNow();
    return new Map([['vessanto.txt', core.codePage.toBytes(toFileText(editor.text))], ['dicotomi.txt', tables.table]]);
  };
  const view = { summary: $('summary'), list: $('findings') };
  // The source is kept as each check has seen it, not at every key: a long one takes a while
  // to store; and once more as the page goes.
  const offThread = startOffThread(core.wasm);
  const wanted = () => ({ text: editor.text, table: tables.table });
  // The source is kept with the name the header shows for it.
  const keepSource = (text) => {
    keep(STORE.source, text);
    keep(STORE.sourceName, JSON.stringify(sourceName.shown()));
  };
  const check = makeChecker(page, offThread, wanted, view, keepSource);
  window.addEventListener('pagehide', () => keepSource(editor.text));
  const sourceName = makeSourceName($('source-name'));
  let cutSaid = false;
  const editor = makeEditor(
    { ruler: $('ruler'), box: $('editor') },
    (replaced, said) => {
      // A word on a cut is of the edit that cut: the next one takes it away, or says its own.
      if (cutSaid) { cutSaid = false; note(''); }
      if (said) sourceName.restore(said, editor.length, () => editor.text);
      else sourceName.edited(editor.length, () => editor.text, replaced);
      check();
      explainLine();
      shareChanged();
      leaveLink();
    },
    (cut) => { note(`line ${linesNamed(cut)} cut to 33 columns`); cutSaid = true; });
  view.editor = editor;
  page.editor = editor;
  const explainLine = followEditor(page, offThread, wanted, editor, $('explanation'));

  // A new text in the editor under a name: the stepping of the last Run's program ends with
  // it; Ctrl-Z brings back the text before with its name.
  const putText = (text, word) => {
    const said = { before: sourceName.saved(), after: null };
    editor.put(text, said);
    sourceName.loaded(word, text);
    said.after = sourceName.saved();
    if (page.endStepping) page.endStepping();
  };
  function setSource(bytes, word) {
    const { text, lfAlone } = fromFileText(core.codePage.toText(bytes));
    putText(text, word);
    keepSource(text);
    note(lfAlone ? `${word}: LF line ends converted to CR LF` : '');
    check();
    explainLine();
    shareChanged();
    leaveLink();
  }
  wireExamples(files, setSource);
  wireOpenSource(setSource);
  wireTables(tables, () => { check(); explainLine(); });

  page.screen = makeScreen($('terminal'));
  wireRun(page, page.screen, drive);
  wireStepper(page, editor);
  const shareChanged = wireShare(editor, note);

  // A link's source, at the start or when the address changes to another link.
  function openLinked() {
    const linked = sourceOfLink();
    if (linked === null) return false;
    putText(linked, 'vessanto.txt');
    keepSource(linked);
    note('the source of the link');
    check();
    explainLine();
    shareChanged();
    return true;
  }
  window.addEventListener('hashchange', openLinked);
  if (openLinked()) {
    page.linked = true;
  } else if (kept(STORE.source) !== null) {
    editor.text = kept(STORE.source);
    sourceName.reopened(keptName(), editor.text);
    check();
    explainLine();
  } else {
    setSource(files.examples.get(files.names[0]), files.names[0]);
  }
  page.state = 'idle';
  page.ready = true;
}

// The service worker keeps the page's files for a reload without the network.
if ('serviceWorker' in navigator) navigator.serviceWorker.register('sw.js').catch(() => {});

start().catch((error) => { document.body.dataset.failed = String(error); note(String(error)); });
