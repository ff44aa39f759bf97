// The editor's text element answering as the page's text area did.
import { EditorSelection } from '@codemirror/state';

// The text's element answers as the page's text area did, for scripts and tools that read a
// text area: its value, its selection, its scrolling.
export function answerAsATextArea(view, text) {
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
