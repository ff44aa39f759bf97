// The source editor: the text coloured by field, a ruler, line numbers and the marks of the
// findings and of the stepping; Tab goes to the next field's column with blanks. Only the
// lines in sight are in the page, so a source of 100,000 lines types as fast as one of thirty.
import { ChangeSet, EditorSelection, EditorState, RangeSet, StateEffect, StateField } from '@codemirror/state';
import {
  Decoration, EditorView, GutterMarker, ViewPlugin, gutterLineClass, highlightSpecialChars, keymap,
  lineNumbers,
} from '@codemirror/view';
import {
  cursorLineStart, defaultKeymap, deleteCharBackwardStrict, history, historyKeymap, insertNewline, selectLineStart,
} from '@codemirror/commands';
import { search, searchKeymap } from '@codemirror/search';
import { LINE_COLUMNS, RULER, nextStop, previousStop, runsOf } from './columns.js';

// ---- The marks: the findings' worst severity and the stepping's, each on its line ----------

const RANK = { error: 3, warning: 2, note: 1 };
const setFindings = StateEffect.define();  // Map: line (from 1) -> severity
const setStepping = StateEffect.define();  // [{at: position in the text, name: 'pc' or 'bp'}]

class LineClass extends GutterMarker {
  constructor(name) {
    super();
    this.elementClass = name;
  }
  eq(other) { return other.elementClass === this.elementClass; }
}
const GUTTER = new Map(['mark-error', 'mark-warning', 'mark-note', 'pc', 'bp'].map((k) => [k, new LineClass(k)]));
const LINE = new Map(['mark-error', 'mark-warning', 'mark-note', 'pc'].map((k) => [k, Decoration.line({ class: k })]));

// Each line's classes as two range sets, the gutter's and the line's own, which follow the
// text as it is edited until the next marks of their kind replace them.
function marksOf(doc, classesOf) {
  const gutter = [], line = [];
  for (const [number, names] of classesOf) {
    if (number < 1 || number > doc.lines) continue;
    const from = doc.line(number).from;
    for (const name of names) {
      gutter.push(GUTTER.get(name).range(from));
      if (LINE.has(name)) line.push(LINE.get(name).range(from));
    }
  }
  return { gutter: RangeSet.of(gutter, true), line: Decoration.set(line, true) };
}

// A kind of marks: set by effect, drawn by classesOf(value) (line -> class names).
function marksField(effect, classesOf) {
  return StateField.define({
    create: () => ({ gutter: RangeSet.empty, line: Decoration.none }),
    update(value, tr) {
      for (const e of tr.effects) if (e.is(effect)) return marksOf(tr.state.doc, classesOf(e.value));
      if (!tr.docChanged) return value;
      return { gutter: value.gutter.map(tr.changes), line: value.line.map(tr.changes) };
    },
    provide: (field) => [
      gutterLineClass.from(field, (value) => value.gutter),
      EditorView.decorations.from(field, (value) => value.line),
    ],
  });
}

const findingMarks = marksField(setFindings, (worst) => new Map([...worst].map(([line, severity]) => [line, ['mark-' + severity]])));

// The stepping's marks are kept as positions that go with the text after them, as the
// session's lines are mapped to today's (setStep): a line broken or typed at a mark's line
// start takes the mark down with its text, not left on the blank line above.
const stepMarks = StateField.define({
  create: () => ({ points: [], gutter: RangeSet.empty, line: Decoration.none }),
  update(value, tr) {
    let points = null;
    for (const e of tr.effects) if (e.is(setStepping)) points = e.value;
    if (points === null && !tr.docChanged) return value;
    points ??= value.points.map(({ at, name }) => ({ at: tr.changes.mapPos(at, 1), name }));
    const classes = new Map();
    for (const { at, name } of points) {
      const number = tr.state.doc.lineAt(at).number;
      classes.set(number, [...(classes.get(number) || []), name]);
    }
    return { points, ...marksOf(tr.state.doc, classes) };
  },
  provide: (field) => [
    gutterLineClass.from(field, (value) => value.gutter),
    EditorView.decorations.from(field, (value) => value.line),
  ],
});

// ---- The fields' colours, for the lines in sight -------------------------------------------

const FIELD = new Map();
const fieldMark = (field) => FIELD.get(field) || FIELD.set(field, Decoration.mark({ class: 'f-' + field })).get(field);

function fieldsInSight(view) {
  const marks = [];
  for (const { from, to } of view.visibleRanges) {
    for (let at = from; at <= to;) {
      const line = view.state.doc.lineAt(at);
      let column = line.from;
      for (const run of runsOf(line.text)) {
        if (run.field) marks.push(fieldMark(run.field).range(column, column + run.text.length));
        column += run.text.length;
      }
      at = line.to + 1;
    }
  }
  return Decoration.set(marks);
}

const fieldColours = ViewPlugin.fromClass(class {
  constructor(view) { this.decorations = fieldsInSight(view); }
  update(update) {
    if (update.docChanged || update.viewportChanged) this.decorations = fieldsInSight(update.view);
  }
}, { decorations: (plugin) => plugin.decorations });

// ---- Editing: lines cut at the last column, Tab to the fields ------------------------------

// A line that an edit makes longer than the source's columns is cut to them, in the same
// edit, so that undo takes both back; cutLines receives the numbers of the lines cut.
function cutAtLastColumn(cutLines) {
  return EditorState.transactionFilter.of((tr) => {
    if (!tr.docChanged) return tr;
    const doc = tr.newDoc, cuts = [], numbers = [];
    tr.changes.iterChangedRanges((fromA, toA, fromB, toB) => {
      // An edit that ends with a line break (Enter at column 1, whole lines pasted) only moves
      // the line after it, which a long line from a file is kept in.
      const last = toB > fromB && doc.lineAt(toB).from === toB ? toB - 1 : toB;
      for (let at = fromB; at <= last;) {
        const line = doc.lineAt(at);
        if (line.length > LINE_COLUMNS && numbers[numbers.length - 1] !== line.number) {
          // Not between the two halves of a character outside the basic plane.
          const split = /[\ud800-\udbff]/.test(line.text[LINE_COLUMNS - 1]);
          cuts.push({ from: line.from + LINE_COLUMNS - (split ? 1 : 0), to: line.to });
          numbers.push(line.number);
        }
        at = line.to + 1;
      }
    });
    if (!cuts.length) return tr;
    cutLines.push(...numbers);
    return [tr, { changes: cuts, sequential: true }];
  });
}

// Tab and Shift-Tab: to the next (previous) field's first column; past the line's end, blanks
// up to it, typed as any blanks are.
function tabTo(backwards) {
  return (view) => {
    const head = view.state.selection.main.head;
    const line = view.state.doc.lineAt(head);
    const target = backwards ? previousStop(head - line.from + 1) : nextStop(head - line.from + 1);
    if (target === null) return true;
    const at = line.from + target - 1;
    if (target - 1 > line.length) {
      view.dispatch({
        changes: { from: line.to, insert: ' '.repeat(target - 1 - line.length) },
        selection: EditorSelection.cursor(at), scrollIntoView: true, userEvent: 'input.type',
      });
    } else {
      view.dispatch({ selection: EditorSelection.cursor(at), scrollIntoView: true, userEvent: 'select' });
    }
    return true;
  };
}

// The whole lines that an edit touched, as they were and as they are: {before, after}, each
// line once.
function linesReplaced(update) {
  const before = [], after = [];
  const take = (doc, from, to, lines) => {
    for (let at = from; at <= to;) {
      const line = doc.lineAt(at);
      if (lines.last !== line.number) lines.push(line.text);
      lines.last = line.number;
      at = line.to + 1;
    }
  };
  update.changes.iterChangedRanges((fromA, toA, fromB, toB) => {
    take(update.startState.doc, fromA, toA, before);
    take(update.state.doc, fromB, toB, after);
  });
  return { before, after };
}

// The text's element answers as the page's text area did, for scripts and tools that read a
// text area: its value, its selection, its scrolling.
function answerAsATextArea(view, text) {
  const select = (from, to) => view.dispatch({ selection: EditorSelection.single(from, to), scrollIntoView: true });
  const clamp = (at) => Math.max(0, Math.min(Number(at) || 0, view.state.doc.length));
  Object.defineProperties(view.contentDOM, {
    value: {
      get: text,
      set: (value) => view.dispatch({ changes: { from: 0, to: view.state.doc.length, insert: String(value) } }),
    },
    selectionStart: { get: () => view.state.selection.main.from },
    selectionEnd: { get: () => view.state.selection.main.to },
    setSelectionRange: { value: (from, to) => select(clamp(from), clamp(to ?? from)) },
    select: { value: () => { view.focus(); select(0, view.state.doc.length); } },
    scrollTop: { get: () => view.scrollDOM.scrollTop, set: (top) => { view.scrollDOM.scrollTop = top; } },
    scrollHeight: { get: () => view.scrollDOM.scrollHeight },
  });
}

// ---- The editor ----------------------------------------------------------------------------

// parts: {ruler, box} elements (the editor is drawn in box; its text's element has the id
// "source"). onChange(cutLines, {before, after}) after every edit of the text, with the lines
// it cut and the lines it replaced (linesReplaced); the text is then editor.text.
export function makeEditor(parts, onChange) {
  parts.ruler.textContent = RULER.join('\n');
  const cursorWatchers = [];
  let gutterClicked = () => {};
  let cut = [];
  // The stepping's line numbers are those of the text as it was assembled: the edits since
  // map them to today's lines and back.
  let assembled = null;

  const extensions = [
    lineNumbers({
      domEventHandlers: {
        mousedown(view, block) {
          gutterClicked(view.state.doc.lineAt(block.from).number);
          return true;
        },
      },
    }),
    highlightSpecialChars(),
    history(),
    // Home goes to column 1, not to the first word: the columns are the fields. So Enter
    // starts the new line at column 1, not under the line's first word, and Backspace takes
    // one blank, not an indentation's worth.
    keymap.of([
      { key: 'Tab', run: tabTo(false), shift: tabTo(true) },
      { key: 'Home', run: cursorLineStart, shift: selectLineStart },
      { key: 'Enter', run: insertNewline, shift: insertNewline },
      { key: 'Backspace', run: deleteCharBackwardStrict, shift: deleteCharBackwardStrict },
      ...defaultKeymap, ...historyKeymap, ...searchKeymap,
    ]),
    // Ctrl-F finds in the whole text: the browser's own finds only the lines in sight.
    search(),
    EditorState.tabSize.of(1),
    cutAtLastColumn(cut),
    findingMarks,
    stepMarks,
    fieldColours,
    // A file dropped on the text is opened as the page opens any file, not read into the text.
    EditorView.domEventHandlers({ drop: (event) => event.dataTransfer?.files.length > 0 }),
    EditorView.contentAttributes.of({
      id: 'source', spellcheck: 'false', autocorrect: 'off', autocapitalize: 'off', 'aria-label': 'vessanto.txt',
    }),
    EditorView.updateListener.of((update) => {
      if (update.docChanged) {
        if (assembled) assembled.changes = assembled.changes.composeDesc(update.changes.desc);
        const cutLines = cut.splice(0);
        onChange(cutLines, linesReplaced(update));
      }
      if (update.docChanged || update.selectionSet || update.focusChanged) {
        for (const watch of cursorWatchers) watch();
      }
      if (update.geometryChanged || update.viewportChanged) update.view.requestMeasure(rulerOverText);
    }),
  ];
  // The ruler's columns over the text's, however wide the line numbers grow and however far
  // a long line (from a file) has the text scrolled across; what slides past the text's left
  // edge is hidden, as the text is.
  let shifted = 0;
  const rulerOverText = {
    key: parts.ruler,
    read: (view) => {
      const line = view.contentDOM.querySelector('.cm-line');
      if (!line) return null;
      const scrolled = view.scrollDOM.scrollLeft;
      const from = parts.ruler.getBoundingClientRect().left + shifted - parseFloat(getComputedStyle(parts.ruler).marginLeft);
      return { left: line.getBoundingClientRect().left + scrolled + parseFloat(getComputedStyle(line).paddingLeft) - from, scrolled };
    },
    write: (at) => {
      if (at === null) return;
      shifted = at.scrolled;
      parts.ruler.style.marginLeft = `${at.left}px`;
      parts.ruler.style.transform = `translateX(${-at.scrolled}px)`;
      parts.ruler.style.clipPath = `inset(0 0 0 ${at.scrolled}px)`;
    },
  };
  const view = new EditorView({ parent: parts.box, state: EditorState.create({ doc: '', extensions }) });
  view.requestMeasure(rulerOverText);
  view.scrollDOM.addEventListener('scroll', () => view.requestMeasure(rulerOverText), { passive: true });

  // The text is asked for by several at each key: made once for each state of it.
  let textOf = { doc: null, text: '' };
  const text = () => {
    if (textOf.doc !== view.state.doc) textOf = { doc: view.state.doc, text: view.state.doc.toString() };
    return textOf.text;
  };
  // Where a line of the text as assembled starts today (null: none), and a line back.
  const today = (number) => {
    if (!assembled || number < 1 || number > assembled.doc.lines) return null;
    return assembled.changes.mapPos(assembled.doc.line(number).from, 1);
  };
  // A line typed since has none: it maps back to the line it was typed after or before, whose
  // text is elsewhere today.
  const thenAssembled = (number) => {
    if (!assembled) return 0;
    const then = assembled.doc.lineAt(assembled.changes.invertedDesc.mapPos(view.state.doc.line(number).from, -1)).number;
    return view.state.doc.lineAt(today(then)).number === number ? then : 0;
  };

  answerAsATextArea(view, text);

  return {
    view,
    get text() { return text(); },
    get length() { return view.state.doc.length; },
    // A new text is seen from its start, with nothing to undo.
    set text(value) {
      view.setState(EditorState.create({ doc: value, extensions }));
      view.scrollDOM.scrollTop = 0;
      view.scrollDOM.scrollLeft = 0;
      if (assembled) assembled = null;
      for (const watch of cursorWatchers) watch();
    },
    setMarks(findings) {
      const worst = new Map();
      for (const f of findings) {
        if (!worst.has(f.line) || RANK[f.severity] > RANK[worst.get(f.line)]) worst.set(f.line, f.severity);
      }
      view.dispatch({ effects: setFindings.of(worst) });
    },
    // Puts the cursor at a line and column (from 1) and shows it, a few lines below the top.
    goTo(line, column) {
      const doc = view.state.doc;
      const at = doc.line(Math.max(1, Math.min(line, doc.lines)));
      const position = at.from + Math.min(column - 1, at.length);
      view.focus();
      view.dispatch({
        selection: EditorSelection.cursor(position),
        effects: EditorView.scrollIntoView(position, { y: 'start', yMargin: 4 * view.defaultLineHeight }),
      });
    },
    // The cursor's line and column (from 1), and where its line starts.
    cursor() {
      const head = view.state.selection.main.head;
      const line = view.state.doc.lineAt(head);
      return { line: line.number, column: head - line.from + 1, start: line.from };
    },
    // watch() after every move of the cursor and every edit.
    onCursor(watch) { cursorWatchers.push(watch); },
    // The text as it is now is the one the stepping's line numbers count.
    assembledNow() { assembled = { doc: view.state.doc, changes: ChangeSet.empty(view.state.doc.length).desc }; },
    // The stepping's marks: PC's line (0: none) and the lines with a breakpoint, numbered as
    // the text was assembled.
    setStep(line, breakpoints) {
      const points = breakpoints.map((number) => ({ at: today(number), name: 'bp' }));
      if (line) points.push({ at: today(line), name: 'pc' });
      view.dispatch({ effects: setStepping.of(points.filter((point) => point.at !== null)) });
    },
    // clicked(line) for a click on a line's number, numbered as the text was assembled; none
    // for a line that the text as assembled did not have.
    onLineNumberClick(clicked) {
      gutterClicked = (number) => { const line = thenAssembled(number); if (line) clicked(line); };
    },
  };
}
