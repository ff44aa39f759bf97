// The editor's marks of the findings (each line's worst severity) and of the stepping (PC's
// line, the breakpoints), in the line numbers and on the lines, following the text's edits.
import { MapMode, RangeSet, StateEffect, StateField } from '@codemirror/state';
import { Decoration, EditorView, GutterMarker, gutterLineClass } from '@codemirror/view';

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

// The marks through an edit. Those at its place go with the text after them, to its line's
// start: Enter at a marked line's start takes the mark down with the line, not left on the
// blank line above; a mark whose line's start the edit took away goes.
function mapped(value, changes, doc) {
  const moved = [];
  changes.iterChangedRanges((fromA, toA) => {
    value.gutter.between(fromA, toA, (from, to, marker) => { moved.push([from, marker.elementClass]); });
  });
  if (!moved.length) return { gutter: value.gutter.map(changes), line: value.line.map(changes) };
  const places = new Set(moved.map(([from]) => from));
  const without = (set) => set.update({
    filter: (from) => !places.has(from), filterFrom: moved[0][0], filterTo: moved[moved.length - 1][0],
  }).map(changes);
  const gutter = [], line = [];
  for (const [from, name] of moved) {
    const at = changes.mapPos(from, 1, MapMode.TrackDel);
    if (at === null) continue;
    const start = doc.lineAt(at).from;
    gutter.push(GUTTER.get(name).range(start));
    if (LINE.has(name)) line.push(LINE.get(name).range(start));
  }
  return {
    gutter: without(value.gutter).update({ add: gutter, sort: true }),
    line: without(value.line).update({ add: line, sort: true }),
  };
}

// A field's marks drawn: its gutter's set in the line numbers, its lines' on the lines.
const drawn = (field) => [
  gutterLineClass.from(field, (value) => value.gutter),
  EditorView.decorations.from(field, (value) => value.line),
];

// A kind of marks: set by effect, drawn by classesOf(value) (line -> class names).
function marksField(effect, classesOf) {
  return StateField.define({
    create: () => ({ gutter: RangeSet.empty, line: Decoration.none }),
    update(value, tr) {
      for (const e of tr.effects) if (e.is(effect)) return marksOf(tr.state.doc, classesOf(e.value));
      if (!tr.docChanged) return value;
      return mapped(value, tr.changes, tr.state.doc);
    },
    provide: drawn,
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
  provide: drawn,
});

// What the editor holds to draw the marks.
export const marks = [findingMarks, stepMarks];

// The effect that puts the findings' marks on their lines: findings, [{line, severity}].
export function findingsMarked(findings) {
  const worst = new Map();
  for (const f of findings) {
    if (!worst.has(f.line) || RANK[f.severity] > RANK[worst.get(f.line)]) worst.set(f.line, f.severity);
  }
  return setFindings.of(worst);
}

// The effect that puts the stepping's marks: [{at: a position in the text, name: 'pc' or 'bp'}].
export const steppingMarked = (points) => setStepping.of(points);
