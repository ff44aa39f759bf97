// What the editor knows of the columns: the fields' colours on the lines in sight, lines cut at
// the last column, Tab to the fields, and keys that keep to the columns.
import { EditorSelection, EditorState } from '@codemirror/state';
import { Decoration, ViewPlugin } from '@codemirror/view';
import { cursorLineStart, deleteCharBackwardStrict, insertNewline, selectLineStart } from '@codemirror/commands';
import { LINE_COLUMNS, nextStop, previousStop, runsOf } from './columns.js';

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

export const fieldColours = ViewPlugin.fromClass(class {
  constructor(view) { this.decorations = fieldsInSight(view); }
  update(update) {
    if (update.docChanged || update.viewportChanged) this.decorations = fieldsInSight(update.view);
  }
}, { decorations: (plugin) => plugin.decorations });

// A line that an edit makes longer than the source's columns is cut to them, in the same
// edit, so that undo takes both back; cutLines receives the numbers of the lines cut. A new
// text (an edit annotated newText), and the text that undo and redo bring back, are left as
// they are.
export function cutAtLastColumn(cutLines, newText) {
  return EditorState.transactionFilter.of((tr) => {
    if (!tr.docChanged || tr.annotation(newText) || tr.isUserEvent('undo') || tr.isUserEvent('redo')) return tr;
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

// Home goes to column 1, not to the first word: the columns are the fields. So Enter starts
// the new line at column 1, not under the line's first word, and Backspace takes one blank,
// not an indentation's worth.
export const columnKeys = [
  { key: 'Tab', run: tabTo(false), shift: tabTo(true) },
  { key: 'Home', run: cursorLineStart, shift: selectLineStart },
  { key: 'Enter', run: insertNewline, shift: insertNewline },
  { key: 'Backspace', run: deleteCharBackwardStrict, shift: deleteCharBackwardStrict },
  { key: 'Mod-Enter', run: lineAfter },
];

// Ctrl-Enter: a new line after the cursor's, the cursor at its column 1.
function lineAfter(view) {
  const line = view.state.doc.lineAt(view.state.selection.main.head);
  view.dispatch({
    changes: { from: line.to, insert: '\n' }, selection: EditorSelection.cursor(line.to + 1),
    scrollIntoView: true, userEvent: 'input',
  });
  return true;
}

// The usual keys that shift a line by an indentation: in fixed columns they would move its
// fields.
export const INDENTING_KEYS = ['Mod-[', 'Mod-]', 'Mod-Alt-\\'];
