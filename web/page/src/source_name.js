// The source's name in the header: a file's name while its text is in the editor, marked once
// it is changed, and the name the run gives it once none of that file's lines is left.

// element: where the name shows.
export function makeSourceName(element) {
  let name = 'vessanto.txt';
  let loaded = '';
  let lines = new Set();
  // How many lines of the text are lines of the file: counted at each edit from the lines it
  // replaced, so that a key costs the same in a source of any length.
  let kept = 0;
  const ofTheFile = (some) => some.reduce((count, line) => count + (lines.has(line) ? 1 : 0), 0);
  const show = (length, text) => {
    if (loaded !== null && length === loaded.length && text() === loaded) element.textContent = name;
    else if (kept > 0) element.textContent = `${name}, changed`;
    else element.textContent = 'vessanto.txt';
  };
  return {
    // What it knows of the text now, for restore.
    saved: () => ({ name, loaded, lines, kept }),
    // What it knew of a text brought back (Ctrl-Z of a file opened over it).
    restore(said, length, text) {
      ({ name, loaded, lines, kept } = said);
      show(length, text);
    },
    // The name as shown, to be kept with the text: {name, changed}.
    shown: () => {
      if (element.textContent === name) return { name, changed: false };
      if (element.textContent === `${name}, changed`) return { name, changed: true };
      return { name: 'vessanto.txt', changed: false };
    },
    // The text kept from the last visit under the name shown then: its lines count as the
    // file's, as they did when it was kept.
    reopened({ name: word, changed }, text) {
      this.loaded(word, text);
      if (changed) {
        loaded = null;
        show(text.length, () => text);
      }
    },
    // A file's text put in the editor under its name.
    loaded(word, text) {
      name = word;
      loaded = text;
      const all = text.split('\n');
      lines = new Set(all.filter((line) => line.trim() !== ''));
      kept = ofTheFile(all);
      show(text.length, () => text);
    },
    // After an edit: the text's length, text() the text, and the lines the edit replaced.
    edited(length, text, { before, after }) {
      kept += ofTheFile(after) - ofTheFile(before);
      show(length, text);
    },
  };
}
