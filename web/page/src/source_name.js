// The source's name in the header: a file's name while its text is in the editor, marked once
// it is changed, and the name the run gives it once none of that file's lines is left.

// element: where the name shows.
export function makeSourceName(element) {
  let name = 'vessanto.txt';
  let loaded = '';
  let lines = new Set();
  const show = (text) => {
    if (text === loaded) element.textContent = name;
    else if (text.split('\n').some((line) => lines.has(line))) element.textContent = `${name}, changed`;
    else element.textContent = 'vessanto.txt';
  };
  return {
    // A file's text put in the editor under its name.
    loaded(word, text) {
      name = word;
      loaded = text;
      lines = new Set(text.split('\n').filter((line) => line.trim() !== ''));
      show(text);
    },
    edited: show,
  };
}
