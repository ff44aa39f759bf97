// Source bytes and the editor's text: bytes below 128 as themselves, the others as the glyphs
// of code page 437 that the screen shows, from the core's own table.

// core: an instance of the programs' module (only its glyph table is used).
export function makeCodePage(core) {
  const glyphs = [];
  for (let byte = 128; byte < 256; ++byte) {
    glyphs.push(core.UTF8ToString(core._webGlyph(byte)));
  }
  glyphs[255 - 128] = '\u00a0';  // shown as a blank, kept apart from byte 32
  const bytes = new Map(glyphs.map((glyph, i) => [glyph, 128 + i]));
  const ascii = new TextDecoder('ascii');
  const asciiOnly = /^[\x00-\x7f]*$/;
  return {
    toText(data) {
      if (!data.some((byte) => byte >= 128)) return ascii.decode(data);  // most sources
      let text = '';
      for (const byte of data) text += byte < 128 ? String.fromCharCode(byte) : glyphs[byte - 128];
      return text;
    },
    // A character without a byte becomes '?'.
    toBytes(text) {
      if (asciiOnly.test(text)) return new TextEncoder().encode(text);  // most sources
      const out = [];
      for (const char of text) {
        const code = char.codePointAt(0);
        if (code < 128) out.push(code);
        else if (bytes.has(char)) out.push(bytes.get(char));
        else {
          const byte = core._webByteFor(code);
          out.push(byte >= 128 ? byte : 63);
        }
      }
      return Uint8Array.from(out);
    },
  };
}
