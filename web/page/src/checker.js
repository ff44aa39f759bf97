// The check as the person types: assembla --check on the editor's text in a worker, its
// findings listed when it answers; the latest text wins, one check at a time.
import { parseFindings } from './findings.js';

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

// The worker that checks: checkIn(text, table) resolves to {output, error}.
function startWorker(wasm) {
  const worker = new Worker('check_worker.js');
  const answers = new Map();
  let next = 0;
  worker.onmessage = (event) => {
    const answer = answers.get(event.data.id);
    answers.delete(event.data.id);
    answer(event.data);
  };
  worker.postMessage({ wasm });
  return (text, table) => new Promise((resolve) => {
    answers.set(++next, resolve);
    worker.postMessage({ id: next, text, table });
  });
}

// page: the state the browser tests read; wanted(): {text, table}, what to check now; view:
// {editor, summary, list}; checked(text): called with each text once its findings are shown.
// Returns check().
export function makeChecker(page, wanted, view, checked) {
  const checkIn = startWorker(page.core.wasm);
  let again = false;
  async function check() {
    if (page.checking) { again = true; return; }
    const { text, table } = wanted();
    page.checking = checkIn(text, table);
    const result = await page.checking;
    const { findings, summary } = parseFindings(decoder.decode(result.output) + decoder.decode(result.error));
    view.editor.setMarks(findings);
    view.summary.textContent = summary;
    view.list.replaceChildren(...findings.map((f) => findingItem(f, view.editor)));
    page.findings = findings.map((f) => f.text);
    page.summary = summary;
    checked(text);
    page.checks++;
    page.checking = null;
    if (again) { again = false; check(); }
  }
  return check;
}
