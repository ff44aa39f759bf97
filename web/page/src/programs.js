// One start of assembla or vedibit in a fresh instance of the WebAssembly core, as a process.
//
// createPrograms: the module's factory (programs.js of the build); wasm: its compiled module,
// kept so that every start only instantiates it. Used by the page and by the Node runner.

const ENTRY = { assembla: 'webAssembla', vedibit: 'webVedibit', explain: 'webExplain' };

// The keys a program reads. terminal: the keys come from a person (the page), else they are
// all given at once and the program sees the end of its input after them (Node runs).
export function makeKeys(terminal) {
  return { queue: [], ended: !terminal, interrupted: false, terminal, wake: null };
}

export function pressKeys(keys, bytes) {
  for (const byte of bytes) keys.queue.push(byte);
  if (keys.wake) keys.wake();
}

export function pressInterrupt(keys) {
  keys.interrupted = true;
  if (keys.wake) keys.wake();
}

// options: program ('assembla' | 'vedibit' | 'explain'), mode (true: --check or --bytes), args
// (explain's first and last line, in place of mode), drive (Map of
// name to Uint8Array, changed in place), keys (makeKeys), onScreen(bytes), onWait().
// Resolves to {status, output, error}: the status and the bytes of standard output and error.
export function runProgram(createPrograms, wasm, options) {
  const output = [], error = [];
  return new Promise((resolve, reject) => {
    let ended = false;
    const module = {
      drive: options.drive,
      keys: options.keys,
      onScreen: options.onScreen || (() => {}),
      onWait: options.onWait || (() => {}),
      onOutput: (bytes, toError) => (toError ? error : output).push(bytes),
      onProgramEnd: (status) => {
        ended = true;
        resolve({ status, output: join(output), error: join(error) });
      },
      quit: (status, thrown) => { throw thrown; },
      print: () => {},
      printErr: () => {},
      instantiateWasm: (imports, done) => {
        WebAssembly.instantiate(wasm, imports).then((instance) => done(instance, wasm), reject);
        return {};
      },
    };
    createPrograms(module).then((instance) => {
      // The end throws out of the program: at once, or from the promise of a program that
      // has waited for a key.
      const failed = (thrown) => { if (!ended) reject(thrown); };
      try {
        const args = options.args || [options.mode ? 1 : 0];  // explain: its first and last line
        const running = instance.ccall(ENTRY[options.program], null, args.map(() => 'number'),
          args, { async: true });
        if (running && running.catch) running.catch(failed);
      } catch (thrown) {
        failed(thrown);
      }
    }, reject);
  });
}

function join(chunks) {
  let length = 0;
  for (const chunk of chunks) length += chunk.length;
  const bytes = new Uint8Array(length);
  let at = 0;
  for (const chunk of chunks) { bytes.set(chunk, at); at += chunk.length; }
  return bytes;
}
