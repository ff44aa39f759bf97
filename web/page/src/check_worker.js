// The check off the page's thread: assembla --check in a core instance of its own, so that
// typing never waits for it. Messages in: {wasm} once (the compiled module), then {id, text,
// table}; out: {id, output, error}, the bytes of standard output and error.
import { toFileText } from './columns.js';
import { makeCodePage } from './codepage.js';
import { makeKeys, runProgram } from './programs.js';

importScripts('programs.js');  // the core's factory, createPrograms
const createPrograms = self.createPrograms;
let core = null;  // {wasm, codePage} once the module has come

async function take(wasm) {
  const glyphs = await createPrograms({
    instantiateWasm: (imports, done) => {
      WebAssembly.instantiate(wasm, imports).then((instance) => done(instance, wasm));
      return {};
    },
  });
  return { wasm, codePage: makeCodePage(glyphs) };
}

async function check(text, table) {
  const drive = new Map([['vessanto.txt', core.codePage.toBytes(toFileText(text))],
    ['dicotomi.txt', table]]);
  try {
    return await runProgram(createPrograms, core.wasm,
      { program: 'assembla', mode: true, drive, keys: makeKeys(false) });
  } catch (error) {
    return { output: new Uint8Array(0), error: new TextEncoder().encode(String(error)) };
  }
}

// One message at a time, in the order they came.
let queue = Promise.resolve();
self.onmessage = (event) => {
  queue = queue.then(async () => {
    const message = event.data;
    if (message.wasm) {
      core = await take(message.wasm);
      return;
    }
    const { output, error } = await check(message.text, message.table);
    self.postMessage({ id: message.id, output, error }, [output.buffer, error.buffer]);
  });
};
