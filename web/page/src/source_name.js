// The source's name in the header: a file's name while its text is in the editor, marked once
// it is changed, and the name the run gives it once none of that file's lines is left.

// Whether test holds for a line of text, looked at line by line without cutting the text up:
// this is asked at every key, and the answer is nearly always the first line's.
function someLineOf(text, test) {
  for (let start = 0; start <= text.length;) {
    const end = text.indexOf('\n', start);
    if (test(text.slice(start, end < 0 ? text.length : end))) return true;
    if (end < 0) return false;
    start = end + 1;
  }
  return false;
}

// element: where the name shows.
export function makeSourceName(element) {
  let name = 'vessanto.txt';
  let loaded = '';
  let lines = new Set();
  const show = (text) => {
    if (text === loaded) element.textContent = name;
    else if (someLineOf(text, (line) => lines.has(line))) element.textContent = `${name}, changed`;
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
