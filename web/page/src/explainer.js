// The explanation of the editor's line beside the screen: assembla --explain's value from the
// core, drawn as cells of bits grouped by field, with their meanings, a branch's arithmetic,
// the records and the findings.
const decoder = new TextDecoder();

function element(tag, className, text) {
  const made = document.createElement(tag);
  if (className) made.className = className;
  if (text !== undefined) made.textContent = text;
  return made;
}

// One group of bits as labelled cells, coloured by its kind.
function cells(group) {
  const box = element('span', 'bits k-' + group.kind);
  box.dataset.name = group.name;
  const row = element('span', 'cells');
  for (const bit of group.bits) row.append(element('span', 'cell', bit === ' ' ? '\u00a0' : bit));
  box.append(row, element('span', 'name', group.name));
  return box;
}

function meanings(groups) {
  const list = element('dl', 'meanings');
  for (const group of groups) {
    const term = element('dt', 'k-' + group.kind, `${group.name} ${group.bits}`);
    list.append(term, element('dd', '', group.meaning));
  }
  return list;
}

function notes(className, texts) {
  const list = element('ul', className);
  for (const text of texts) list.append(element('li', '', text));
  return list;
}

// The panel for one line's value, as the core gave it.
function draw(panel, line) {
  const parts = [element('h2', '', `line ${line.line} · ${line.address} · ${line.size} ` +
    (line.size === 1 ? 'byte' : 'bytes') + ' counted' + (line.emitsCode ? '' : ', no code'))];
  parts.push(element('pre', 'source', line.source));
  if (line.digits) parts.push(element('div', 'digits', line.digits));
  const all = line.opcode.concat(line.operand);
  if (all.length) {
    const strip = element('div', 'strip');
    for (const group of all) strip.append(cells(group));
    parts.push(strip);
  }
  if (line.bytes.length) {
    parts.push(element('div', 'memory', line.bytes.map(
      (b) => `${b.address}: ${b.bits}` + (b.hex ? ` = ${b.hex}` : '')).join('  ')));
  }
  parts.push(element('h3', '', 'opcode'), notes('opcode-notes', line.opcodeNotes), meanings(line.opcode));
  if (line.operandNotes.length || line.operand.length) {
    parts.push(element('h3', '', 'operand'), notes('operand-notes', line.operandNotes), meanings(line.operand));
  }
  if (line.branch) {
    parts.push(element('h3', '', 'branch'),
      notes('branch', [line.branch.sum, line.branch.complement, line.branch.landing]));
  }
  parts.push(element('h3', '', 'records'), element('p', 'records', line.records));
  if (line.lineNotes.length) parts.push(element('h3', '', 'line'), notes('line-notes', line.lineNotes));
  parts.push(element('h3', '', 'check'),
    line.findings.length ? notes('line-findings', line.findings) : element('p', 'line-findings', 'no finding'));
  panel.replaceChildren(...parts);
}

// page: the state the browser tests read (page.explained: the value drawn, page.explaining
// while one runs); offThread: the option programs' worker (off_thread.js); files(): {text,
// table}, what to explain in; panel: the element. Returns explain(line): the latest line asked for wins,
// one explanation at a time.
export function makeExplainer(page, offThread, files, panel) {
  let wanted = null;
  async function explain(line) {
    if (page.explaining) { wanted = line; return; }
    page.explaining = true;
    let value = null;
    try {
      const result = await offThread({ program: 'explain', args: [line, line], ...files() });
      const text = decoder.decode(result.output);
      value = text ? JSON.parse(text) : { error: decoder.decode(result.error) };
    } catch (error) {
      value = { error: String(error) };
    }
    if (value.lines && value.lines.length) {
      draw(panel, value.lines[0]);
    } else {
      panel.replaceChildren(element('p', 'empty', value.error || `line ${line}: past the source's end`));
    }
    page.explained = value;
    page.explanations = (page.explanations || 0) + 1;
    page.explaining = false;
    if (wanted !== null) { const next = wanted; wanted = null; explain(next); }
  }
  return explain;
}

// The panel follows the editor: the line under its cursor, as it moves and as the text
// changes. Returns changed(), for the editor's change callback.
export function followEditor(page, offThread, files, editor, panel) {
  const explain = makeExplainer(page, offThread, files, panel);
  let shown = 0;
  const follow = (changed) => {
    const { line } = editor.cursor();
    if (!changed && line === shown) return;
    shown = line;
    explain(line);
  };
  editor.onCursor(() => follow(false));
  return () => follow(true);
}
