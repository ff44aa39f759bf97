// Times the WebAssembly core under Node: a run of assembla on a source, keys at their end, as
// the native benchmark runs it. Each run instantiates the compiled module afresh, as the page
// does for every start.
//   node bench/web_core.mjs BUILD_DIR SOURCE TABLE RUNS   -> the runs' times in ms, sorted
import fs from 'node:fs';
import path from 'node:path';
import { createRequire } from 'node:module';
import { makeKeys, runProgram } from '../web/page/src/programs.js';

const [buildDir, sourcePath, tablePath, runs = '20'] = process.argv.slice(2);
const require = createRequire(import.meta.url);
const createPrograms = require(path.resolve(buildDir, 'programs.js'));
const wasm = await WebAssembly.compile(fs.readFileSync(path.join(buildDir, 'programs.wasm')));
const source = new Uint8Array(fs.readFileSync(sourcePath));
const table = new Uint8Array(fs.readFileSync(tablePath));
const times = [];
for (let i = 0; i < Number(runs); ++i) {
  const drive = new Map([['vessanto.txt', source], ['dicotomi.txt', table]]);
  let shown = 0;
  const started = performance.now();
  const result = await runProgram(createPrograms, wasm, {
    program: 'assembla', mode: false, drive, keys: makeKeys(false),
    onScreen: (bytes) => { shown += bytes.length; },
  });
  times.push(performance.now() - started);
  if (result.status !== 0 || shown === 0) throw new Error(`run ${i}: status ${result.status}`);
}
console.log(times.sort((a, b) => a - b).map((t) => t.toFixed(2)).join(' '));
