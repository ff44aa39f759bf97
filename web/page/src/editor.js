// The source editor: the text coloured by field, a ruler, line numbers and the marks of the
// findings and of the stepping; Tab goes to the next field's column with blanks. Only the
// lines in sight are in the page, so a source of 100,000 lines types as fast as one of thirty.
import { Annotation, ChangeSet, EditorSelection, EditorState, MapMode, StateEffect } from '@codemirror/state';
import { EditorView, highlightSpecialChars, keymap, lineNumbers } from '@codemirror/view';
import { defaultKeymap, history, historyKeymap, invertedEffects, isolateHistory } from '@codemirror/commands';
import { search, searchKeymap } from '@codemirror/search';
import { RULER } from './columns.js';
import { INDENTING_KEYS, columnKeys, cutAtLastColumn, fieldColours } from './editor_columns.js';
import { findingsMarked, marks, steppingMarked } from './editor_marks.js';
import { answerAsATextArea } from './text_area_face.js';

// A whole new text put in by the page (a file, an example, a link), which the page checks
// itself and which no cut touches: a long line of a file stays as it is until edited.
const newText = Annotation.define();
// What the page said of the text before a new one and of the new one ({pair: {before, after},
// back}): Ctrl-Z of the new text brings back what was said of the one before, and Ctrl-Y again.
const textSaid = StateEffect.define();
const saidBack = invertedEffects.of((tr) => tr.effects.filter((e) => e.is(textSaid))
  .map((e) => textSaid.of({ pair: e.value.pair, back: !e.value.back })));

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

// ---- The editor ----------------------------------------------------------------------------

// parts: {ruler, box} elements (the editor is drawn in box; its text's element has the id
// "source"). onChange({before, after}) after every edit of the text, with the lines it
// replaced (linesReplaced), and, where the edit is Ctrl-Z or Ctrl-Y of a new text put in, what
// the page said of the text it brings back (put); the text is then editor.text. onCut(lines)
// with the numbers of the lines that an edit cut at the last column.
export function makeEditor(parts, onChange, onCut) {
  parts.ruler.textContent = RULER.join('\n');
  const cursorWatchers = [];
  let gutterClicked = () => {};
  let cut = [];
  // Texts as they were at a moment, each with the edits made since, which map its lines to
  // today's and back: the text assembled, whose line numbers the stepping's are, and the texts
  // handed to checks still running, so that a check answered after a key marks the lines it
  // found, not their numbers.
  const followed = new Set();
  const follow = () => {
    const then = { doc: view.state.doc, changes: ChangeSet.empty(view.state.doc.length).desc };
    followed.add(then);
    return then;
  };
  // Where line number (from 1) of a text followed starts today (null: none; mode as mapPos's).
  const startNow = (then, number, mode) =>
    (number < 1 || number > then.doc.lines ? null : then.changes.mapPos(then.doc.line(number).from, 1, mode));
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
    saidBack,
    keymap.of([
      // F9 is a click on the number of the cursor's line: a breakpoint from the keyboard.
      { key: 'F9', run: (view) => { gutterClicked(view.state.doc.lineAt(view.state.selection.main.head).number); return true; } },
      ...columnKeys,
      ...defaultKeymap.filter((binding) => !INDENTING_KEYS.includes(binding.key)),
      ...historyKeymap, ...searchKeymap,
    ]),
    // Ctrl-F finds in the whole text: the browser's own finds only the lines in sight.
    search(),
    EditorState.tabSize.of(1),
    cutAtLastColumn(cut, newText),
    ...marks,
    fieldColours,
    // A file dropped on the text is opened as the page opens any file, not read into the text.
    EditorView.domEventHandlers({ drop: (event) => event.dataTransfer?.files.length > 0 }),
    EditorView.contentAttributes.of({
      id: 'source', spellcheck: 'false', autocorrect: 'off', autocapitalize: 'off', 'aria-label': 'vessanto.txt',
    }),
    EditorView.updateListener.of((update) => {
      // A key typed past the last column is cut at once: the text is as it was, but the cut
      // is said all the same.
      const cutLines = cut.splice(0);
      if (update.docChanged) {
        for (const then of followed) then.changes = then.changes.composeDesc(update.changes.desc);
        if (!update.transactions.some((tr) => tr.annotation(newText))) {
          const said = update.transactions.flatMap((tr) => tr.effects.filter((e) => e.is(textSaid))).pop();
          onChange(linesReplaced(update), said && said.value.pair[said.value.back ? 'before' : 'after']);
        }
      }
      if (cutLines.length) onCut(cutLines);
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
  const today = (number) => (assembled ? startNow(assembled, number) : null);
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
    set text(value) { this.put(value, { before: null, after: null }); },
    // A new text is seen from its start; Ctrl-Z brings back the text it replaced, so that a
    // file or an example opened by mistake loses nothing, and with it said.before, what the
    // page said of that text (said.after, of the new one, for Ctrl-Y), given to onChange. The
    // first text has nothing before it.
    put(value, said) {
      if (view.state.doc.length === 0) {
        view.setState(EditorState.create({ doc: value, extensions }));
      } else {
        view.dispatch({
          changes: { from: 0, to: view.state.doc.length, insert: value },
          selection: EditorSelection.cursor(0), annotations: [newText.of(true), isolateHistory.of('full')],
          effects: [findingsMarked([]), steppingMarked([]), textSaid.of({ pair: said, back: false })],
        });
      }
      view.scrollDOM.scrollTop = 0;
      view.scrollDOM.scrollLeft = 0;
      assembled = null;
      followed.clear();
      for (const watch of cursorWatchers) watch();
    },
    // The text as it is now, handed to a check: setMarks(findings, sent) with its findings.
    checkedNow: follow,
    // The findings of the text sent, on their lines as they are now: a line edited away since
    // has none, and a check of a text replaced since marks nothing.
    setMarks(findings, sent) {
      const known = followed.delete(sent);
      const moved = [];
      for (const finding of known ? findings : []) {
        const at = startNow(sent, finding.line, MapMode.TrackDel);
        if (at !== null) moved.push({ ...finding, line: view.state.doc.lineAt(at).number });
      }
      view.dispatch({ effects: findingsMarked(moved) });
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
    assembledNow() {
      if (assembled) followed.delete(assembled);
      assembled = follow();
    },
    // The text assembled is still the editor's, edited or not: no other text put in since.
    stillAssembled: () => assembled !== null,
    // The stepping's marks: PC's line (0: none) and the lines with a breakpoint, numbered as
    // the text was assembled.
    setStep(line, breakpoints) {
      const points = breakpoints.map((number) => ({ at: today(number), name: 'bp' }));
      if (line) points.push({ at: today(line), name: 'pc' });
      view.dispatch({ effects: steppingMarked(points.filter((point) => point.at !== null)) });
    },
    // clicked(line) for a click on a line's number, numbered as the text was assembled; none
    // for a line that the text as assembled did not have.
    onLineNumberClick(clicked) {
      gutterClicked = (number) => { const line = thenAssembled(number); if (line) clicked(line); };
    },
  };
}
