// The WebAssembly core, compiled once, and the page's files fetched from its server.
import { useColumns, useRemarkLines } from './columns.js';
import { makeCodePage } from './codepage.js';

export async function fetchBytes(url) {
  const response = await fetch(url);
  if (!response.ok) throw new Error(`${url}: ${response.status}`);
  return new Uint8Array(await response.arrayBuffer());
}

// Resolves to {createPrograms, wasm, codePage}: the factory of a program's instance, its
// compiled module, and the code page 437 glyphs that the core reports.
export async function loadCore() {
  const createPrograms = window.createPrograms;
  // A server that does not name .wasm files application/wasm refuses streaming: then whole.
  const wasm = await WebAssembly.compileStreaming(fetch('programs.wasm')).catch(
    async () => WebAssembly.compile(await fetchBytes('programs.wasm')));
  const glyphs = await createPrograms({
    instantiateWasm: (imports, done) => {
      WebAssembly.instantiate(wasm, imports).then((instance) => done(instance, wasm));
      return {};
    },
  });
  useColumns((field, last) => glyphs._webFieldColumn(field, last ? 1 : 0));
  const codePage = makeCodePage(glyphs);
  useRemarkLines((line) => {
    const bytes = codePage.toBytes(line);
    return glyphs.ccall('webRemarkLine', 'number', ['array', 'number'], [bytes, bytes.length]) !== 0;
  });
  return { createPrograms, wasm, codePage };
}

// Everything the page uses is fetched at once: once loaded it works offline.
export async function fetchFiles() {
  const files = await (await fetch('files/index.json')).json();
  const table = await fetchBytes('files/dicotomi.txt');
  const examples = new Map(await Promise.all(files.examples.map(
    async (name) => [name, await fetchBytes('files/examples/' + name)])));
  return { names: files.examples, table, examples };
}
