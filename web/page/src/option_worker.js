// The option programs off the page's thread (the check at every edit, the explanation of a
// line): each in a core instance of its own, so that typing never waits for them. Messages in:
// {wasm} once (the compiled module), then {id, program, mode, args, text, table}; out: {id,
// status, output, error}, the bytes of standard output and error.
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

async function run(message) {
  const drive = new Map([['vessanto.txt', core.codePage.toBytes(toFileText(message.text))],
    ['dicotomi.txt', message.table]]);
  try {
    return await runProgram(createPrograms, core.wasm, {
      program: message.program, mode: message.mode, args: message.args, drive,
      keys: makeKeys(false),
    });
  } catch (error) {
    return { status: null, output: new Uint8Array(0), error: new TextEncoder().encode(String(error)) };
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
    const { status, output, error } = await run(message);
    self.postMessage({ id: message.id, status, output, error }, [output.buffer, error.buffer]);
  });
};
