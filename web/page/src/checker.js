// The check as the person types: assembla --check on the editor's text in a worker, its
// findings listed when it answers; the latest text wins, one check at a time.
import { parseFindings } from './findings.js';

const decoder = new TextDecoder();

// One finding as an item of the list; a click, or Enter on it, puts the editor's cursor on
// its column. The list is one stop of Tab, its items reached with the arrows, so that the
// keyboard gets past a list of thousands.
function findingItem(finding, editor, first) {
  const item = document.createElement('li');
  item.className = 'finding ' + finding.severity;
  item.textContent = `${finding.line}:${finding.column}: ${finding.severity}: ${finding.message}`;
  item.dataset.line = finding.line;
  item.dataset.column = finding.column;
  item.tabIndex = first ? 0 : -1;
  item.addEventListener('click', () => editor.goTo(finding.line, finding.column));
  item.addEventListener('keydown', (event) => {
    const next = { ArrowDown: item.nextElementSibling, ArrowUp: item.previousElementSibling }[event.key];
    if (event.key === 'Enter' || event.key === ' ') editor.goTo(finding.line, finding.column);
    else if (next) { item.tabIndex = -1; next.tabIndex = 0; next.focus(); }
    else return;
    event.preventDefault();
  });
  return item;
}

// page: the state the browser tests read; offThread: the option programs' worker (off_thread.js);
// wanted(): {text, table}, what to check now; view: {editor, summary, list}; checked(text):
// called with each text once its findings are shown. Returns check().
export function makeChecker(page, offThread, wanted, view, checked) {
  let again = false;
  async function check() {
    if (page.checking) { again = true; return; }
    const { text, table } = wanted();
    const sent = view.editor.checkedNow();
    page.checking = offThread({ program: 'assembla', mode: true, text, table });
    const result = await page.checking;
    const { findings, summary } = parseFindings(decoder.decode(result.output) + decoder.decode(result.error));
    view.editor.setMarks(findings, sent);
    view.summary.textContent = summary;
    view.list.replaceChildren(...findings.map((f, i) => findingItem(f, view.editor, i === 0)));
    page.findings = findings.map((f) => f.text);
    page.summary = summary;
    checked(text);
    page.checks++;
    page.checking = null;
    if (again) { again = false; check(); }
  }
  return check;
}
