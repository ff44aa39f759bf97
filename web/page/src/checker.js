// The check as the person types: assembla --check on the editor's text, its findings listed.
import { parseFindings } from './findings.js';
import { makeKeys, runProgram } from './programs.js';

const decoder = new TextDecoder();

// One finding as an item of the list; a click puts the editor's cursor on its column.
function findingItem(finding, editor) {
  const item = document.createElement('li');
  item.className = 'finding ' + finding.severity;
  item.textContent = `${finding.line}:${finding.column}: ${finding.severity}: ${finding.message}`;
  item.dataset.line = finding.line;
  item.dataset.column = finding.column;
  item.addEventListener('click', () => editor.goTo(finding.line, finding.column));
  return item;
}

async function checkOnce(core, drive) {
  const running = runProgram(core.createPrograms, core.wasm,
    { program: 'assembla', mode: true, drive, keys: makeKeys(false) });
  try {
    return await running;
  } catch (error) {
    return { output: new Uint8Array(0), error: new TextEncoder().encode(String(error)) };
  }
}

// page: the state the browser tests read; drive(): the files to check; view: {editor,
// summary, list}. Returns check(): the latest text wins, one check at a time.
export function makeChecker(page, drive, view) {
  let wanted = false;
  async function check() {
    if (page.checking) { wanted = true; return; }
    page.checking = checkOnce(page.core, drive());
    const result = await page.checking;
    const { findings, summary } = parseFindings(decoder.decode(result.output) + decoder.decode(result.error));
    view.editor.setMarks(findings);
    view.summary.textContent = summary;
    view.list.replaceChildren(...findings.map((f) => findingItem(f, view.editor)));
    page.findings = findings.map((f) => f.text);
    page.summary = summary;
    page.checks++;
    page.checking = null;
    if (wanted) { wanted = false; check(); }
  }
  return check;
}
