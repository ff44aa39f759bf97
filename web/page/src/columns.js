// The columns of a source line: its fields, the Tab stops, the remark lines, and the lines'
// length and ends.

// Name, first and last column (counted from 1), and the columns a line holds: the core's own
// source format, taken once it is loaded (useColumns).
const NAMES = ['label', 'mnemonic', 'mode', 'operand', 'comment'];
export let FIELDS = [];
export let LINE_COLUMNS = 0;
// The ruler above the editor: the fields' names at their first columns, then the numbers.
export let RULER = ['', ''];

// columnOf(field, last): the core's first (last false) or last column of field number field.
export function useColumns(columnOf) {
  FIELDS = NAMES.map((name, i) => ({ name, first: columnOf(i, false), last: columnOf(i, true) }));
  LINE_COLUMNS = FIELDS[FIELDS.length - 1].last;
  const names = ['label', 'mne', 'mod', 'operand', 'comment'];
  const stops = [...FIELDS.map((f) => f.first), LINE_COLUMNS];
  RULER = [
    stops.slice(0, -1).reduce((line, at, i) => line.padEnd(at - 1) + names[i], ''),
    stops.reduce((line, at) => line.padEnd(at - 1) + String(at) + ' ', '').trimEnd(),
  ];
}

// The column that Tab goes to from column (1-based), or null past the last field.
export function nextStop(column) {
  const field = FIELDS.find((f) => f.first > column);
  return field ? field.first : null;
}

export function previousStop(column) {
  const before = FIELDS.filter((f) => f.first < column);
  return before.length ? before[before.length - 1].first : 1;
}

// The field that a column belongs to, or null for the blank columns between fields.
export function fieldAt(column) {
  const field = FIELDS.find((f) => column >= f.first && column <= f.last);
  return field ? field.name : column > LINE_COLUMNS ? 'beyond' : null;
}

// Whether nothing reads a line's operand columns, so that they are free text as the comment's
// are: the core's rule, taken once it is loaded (useRemarkLines).
let isRemarkLine = () => false;
export function useRemarkLines(test) {
  isRemarkLine = test;
}

// A line cut into runs of the same field: [{field, text}]; on a comment line the operand's
// columns and the comment's are one remark.
export function runsOf(line) {
  const runs = [];
  const remarkFrom = isRemarkLine(line) ? FIELDS.find((f) => f.name === 'operand').first : Infinity;
  for (let i = 0; i < line.length; ++i) {
    const field = i + 1 >= remarkFrom && i + 1 <= LINE_COLUMNS ? 'comment' : fieldAt(i + 1);
    const last = runs[runs.length - 1];
    if (last && last.field === field) last.text += line[i];
    else runs.push({ field, text: line[i] });
  }
  return runs;
}

// Text as the editor holds it (lines split at LF) from a file's text: CR LF and CR alone end
// lines; says whether any line ended with LF alone.
export function fromFileText(text) {
  const lfAlone = /(^|[^\r])\n/.test(text);
  return { text: text.replace(/\r\n?/g, '\n'), lfAlone };
}

// The file the programs read: every line ended with CR LF.
export function toFileText(text) {
  if (text === '') return '';
  return text.replace(/\n/g, '\r\n') + (text.endsWith('\n') ? '' : '\r\n');
}

// Lines longer than LINE_COLUMNS cut to it; the numbers (from 1) of the lines that were cut.
// Most edits leave every line short, which a walk from line end to line end finds without
// cutting the text up.
function everyLineShort(text) {
  for (let start = 0; start <= text.length;) {
    const end = text.indexOf('\n', start);
    if ((end < 0 ? text.length : end) - start > LINE_COLUMNS) return false;
    if (end < 0) return true;
    start = end + 1;
  }
  return true;
}

export function cutLongLines(text) {
  if (everyLineShort(text)) return { text, cut: [] };
  const cut = [];
  const lines = text.split('\n').map((line, i) => {
    if (line.length <= LINE_COLUMNS) return line;
    cut.push(i + 1);
    return line.slice(0, LINE_COLUMNS);
  });
  return { text: lines.join('\n'), cut };
}
