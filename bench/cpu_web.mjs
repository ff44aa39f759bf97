// Times the WebAssembly core's raw run under Node: the image loaded and run until the program
// counter stays put, in one instance of the compiled module, as many times as asked.
//   node bench/cpu_web.mjs BUILD_DIR IMAGE LOAD START RUNS   -> "instructions cycles ms ms ..."
import fs from 'node:fs';
import path from 'node:path';
import { createRequire } from 'node:module';

const [buildDir, imagePath, load, start, runs = '5'] = process.argv.slice(2);
const require = createRequire(import.meta.url);
const createPrograms = require(path.resolve(buildDir, 'programs.js'));
const wasm = await WebAssembly.compile(fs.readFileSync(path.join(buildDir, 'programs.wasm')));
let memory = null;
const core = await createPrograms({
  print: () => {}, printErr: () => {},
  instantiateWasm: (imports, done) => {
    WebAssembly.instantiate(wasm, imports).then((instance) => {
      memory = Object.values(instance.exports).find((e) => e instanceof WebAssembly.Memory);
      done(instance, wasm);
    });
    return {};
  },
});
const image = new Uint8Array(fs.readFileSync(imagePath));
new Uint8Array(memory.buffer, core._webRawImage(), image.length).set(image);
const times = [];
let instructions = 0;
for (let i = 0; i < Number(runs); ++i) {
  const started = performance.now();
  instructions = core._webRawRun(image.length, parseInt(load, 16), parseInt(start, 16));
  times.push(performance.now() - started);
}
console.log([instructions, core._webRawCycles(), ...times.sort((a, b) => a - b).map((t) => t.toFixed(1))].join(' '));
