// The source editor: a text area over a coloured copy of its text, a ruler, line numbers and
// the marks of the findings; Tab goes to the next field's column with blanks.
import { LINE_COLUMNS, RULER, cutLongLines, nextStop, previousStop, runsOf } from './columns.js';

function escapeHtml(text) {
  return text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
}

// parts: {ruler, gutter, highlight, area} elements. onChange(text, cutLines) after every edit.
export function makeEditor(parts, onChange) {
  const { ruler, gutter, highlight, area } = parts;
  ruler.textContent = RULER.join('\n');
  let marks = new Map();  // line (from 1) -> 'error' | 'warning' | 'note'
  let step = { line: 0, breakpoints: new Set() };  // the stepping's line of PC and breakpoints

  // Only the lines in sight are coloured and numbered: a source of 30,000 lines types as
  // fast as one of thirty.
  const kSpare = 20;  // lines drawn above and below the sight, for scrolling
  function render() {
    paint();
  }

  // Lines first to first + count - 1 (from 0) of the text, found from line end to line end
  // without cutting the whole text up.
  function linesOf(first, count) {
    const text = area.value;
    let start = 0;
    for (let line = 0; line < first && start >= 0; ++line) {
      const end = text.indexOf('\n', start);
      start = end < 0 ? -1 : end + 1;
    }
    const shown = [];
    while (start >= 0 && shown.length < count) {
      const end = text.indexOf('\n', start);
      shown.push(text.slice(start, end < 0 ? text.length : end));
      start = end < 0 ? -1 : end + 1;
    }
    return shown;
  }

  // Asked once: reading the style at every key would lay the whole text out again first.
  let lineHeightKnown = 0;
  const lineHeightOf = () => lineHeightKnown || (lineHeightKnown = parseFloat(getComputedStyle(area).lineHeight) || 18);

  function paint() {
    const lineHeight = lineHeightOf();
    const first = Math.max(0, Math.floor(area.scrollTop / lineHeight) - kSpare);
    const shown = linesOf(first, Math.ceil(area.clientHeight / lineHeight) + 2 * kSpare);
    highlight.innerHTML = shown.map((line, i) => {
      const mark = marks.get(first + i + 1);
      const runs = runsOf(line).map((run) =>
        run.field ? `<span class="f-${run.field}">${escapeHtml(run.text)}</span>` : escapeHtml(run.text));
      const pc = step.line === first + i + 1 ? ' pc' : '';
      return `<span class="line${mark ? ' mark-' + mark : ''}${pc}">${runs.join('')}\n</span>`;
    }).join('');
    gutter.innerHTML = shown.map((_, i) => {
      const mark = marks.get(first + i + 1);
      const line = first + i + 1;
      const kinds = [mark ? 'mark-' + mark : '', step.line === line ? 'pc' : '',
        step.breakpoints.has(line) ? 'bp' : ''].filter(Boolean).join(' ');
      return `<div data-line="${line}"${kinds ? ` class="${kinds}"` : ''}>${line}</div>`;
    }).join('');
    const top = first * lineHeight - area.scrollTop;
    highlight.style.transform = `translate(${-area.scrollLeft}px, ${top}px)`;
    gutter.style.transform = `translateY(${top}px)`;
  }

  // The line and column (from 1) of a position in the text, counted without copying the text
  // before it: the cursor is asked for at every key.
  function place(position) {
    const text = area.value;
    let line = 1, start = 0;
    for (let end = text.indexOf('\n'); end >= 0 && end < position; end = text.indexOf('\n', end + 1)) {
      line += 1;
      start = end + 1;
    }
    return { line, column: position - start + 1, start };
  }

  function changed() {
    const start = area.selectionStart;
    const { text, cut } = cutLongLines(area.value);
    if (cut.length) {
      // The cursor keeps its line and column, within the cut line.
      const at = place(start);
      area.value = text;
      const lineStart = text.split('\n').slice(0, at.line - 1).join('\n').length + (at.line > 1 ? 1 : 0);
      const position = lineStart + Math.min(at.column - 1, LINE_COLUMNS);
      area.setSelectionRange(position, position);
    }
    render();
    onChange(area.value, cut);
  }

  function tab(backwards) {
    const position = area.selectionStart;
    const at = place(position);
    const lineEnd = area.value.indexOf('\n', position);
    const line = area.value.slice(at.start, lineEnd < 0 ? area.value.length : lineEnd);
    const target = backwards ? previousStop(at.column) : nextStop(at.column);
    if (target === null) return;
    if (target - 1 > line.length) {
      // Blanks up to the field: the same edit as typing them, so that undo takes it back.
      area.setSelectionRange(at.start + line.length, at.start + line.length);
      const blanks = ' '.repeat(target - 1 - line.length);
      if (!document.execCommand('insertText', false, blanks)) {
        area.setRangeText(blanks, area.selectionStart, area.selectionStart, 'end');
        changed();
      }
    } else {
      area.setSelectionRange(at.start + target - 1, at.start + target - 1);
    }
  }

  area.addEventListener('input', changed);
  area.addEventListener('scroll', paint);
  area.addEventListener('keydown', (event) => {
    if (event.key === 'Tab' && !event.ctrlKey && !event.altKey && !event.metaKey) {
      event.preventDefault();
      tab(event.shiftKey);
    }
  });

  return {
    get text() { return area.value; },
    // A new text is seen from its start: the browser leaves the cursor past its end.
    set text(value) {
      area.value = value;
      area.setSelectionRange(0, 0);
      area.scrollTop = 0;
      area.scrollLeft = 0;
      render();
    },
    setMarks(findings) {
      marks = new Map();
      const rank = { error: 3, warning: 2, note: 1 };
      for (const f of findings) {
        if (!marks.has(f.line) || rank[f.severity] > rank[marks.get(f.line)]) marks.set(f.line, f.severity);
      }
      render();
    },
    // Puts the cursor at a line and column (from 1) and shows it.
    goTo(line, column) {
      const lines = area.value.split('\n');
      let position = 0;
      for (let i = 0; i < line - 1 && i < lines.length; ++i) position += lines[i].length + 1;
      position += Math.min(column - 1, (lines[line - 1] || '').length);
      area.focus();
      area.setSelectionRange(position, position);
      area.scrollTop = Math.max(0, (line - 5) * lineHeightOf());
      paint();
    },
    cursor() { return place(area.selectionStart); },
    // The stepping's marks: PC's line (0: none) and the lines with a breakpoint.
    setStep(line, breakpoints) {
      step = { line, breakpoints: new Set(breakpoints) };
      paint();
    },
  };
}
