// A link that carries the source in its address, and the page opened from one.
function toBase64Url(bytes) {
  let binary = '';
  for (const byte of bytes) binary += String.fromCharCode(byte);
  return btoa(binary).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
}

function fromBase64Url(text) {
  const binary = atob(text.replace(/-/g, '+').replace(/_/g, '/'));
  return Uint8Array.from(binary, (c) => c.charCodeAt(0));
}

// The longest address that Chromium opens; Firefox and Safari open longer ones. A longer link
// would open an empty page.
const LONGEST_LINK = 2 * 1024 * 1024;

export function linkFor(text) {
  const url = new URL(window.location.href);
  url.hash = 'source=' + toBase64Url(new TextEncoder().encode(text));
  return url.href;
}

// The source the address carries, or null.
export function sourceOfLink() {
  const match = /^#source=([A-Za-z0-9_-]*)$/.exec(window.location.hash);
  if (!match) return null;
  try {
    return new TextDecoder('utf-8', { fatal: true }).decode(fromBase64Url(match[1]));
  } catch {
    return null;
  }
}

// Once its source is edited or replaced, the address carries the link no longer: a reload
// then opens the kept source, edits and all, not the link's again.
export function leaveLink() {
  if (sourceOfLink() === null) return;
  const url = new URL(window.location.href);
  url.hash = '';
  history.replaceState(null, '', url.pathname + url.search);
}

// Share makes the link of the editor's text and shows it; Copy puts it on the clipboard.
// Returns changed(), for every change of the text: a link shown of an older text goes.
export function wireShare(editor, note) {
  const link = document.getElementById('share-link');
  const show = (shown) => {
    link.hidden = !shown;
    document.getElementById('share-copy').hidden = !shown;
  };
  document.getElementById('share').addEventListener('click', () => {
    const made = linkFor(editor.text);
    if (made.length > LONGEST_LINK) {
      show(false);
      note(`a link of this source would be ${Math.ceil(made.length / 1024)} KB, longer than a browser ` +
        `opens (${LONGEST_LINK / 1024} KB): share the file vessanto.txt instead`);
      return;
    }
    link.value = made;
    show(true);
  });
  document.getElementById('share-copy').addEventListener('click', async () => {
    link.select();
    try {
      await navigator.clipboard.writeText(link.value);
      note('the link is copied');
    } catch {
      note(document.execCommand('copy') ? 'the link is copied' : 'select the link and copy it');
    }
  });
  return () => show(false);
}
