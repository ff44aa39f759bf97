// Runs the WebAssembly core under Node in a folder, as the native programs run there:
//   node web/node/run.mjs BUILD_DIR DIR PROGRAM [KEYS | --person PIECE...]
// PROGRAM is assembla, assembla--check, vedibit or vedibit--bytes. It reads the folder's
// files, writes back the files that the program wrote, writes the screen's bytes (or the
// output of --check and --bytes) to standard output and the program's errors to standard
// error, and exits with the program's status. KEYS are the keyboard's bytes (latin1), then the
// end of input, as from a pipe; with --person the keys come as from a person at the page, one
// piece at each wait of the program, and the keyboard ends after the last.
import fs from 'node:fs';
import path from 'node:path';
import { createRequire } from 'node:module';
import { makeKeys, pressKeys, runProgram } from '../page/src/programs.js';

const [buildDir, dir, which, ...keyArguments] = process.argv.slice(2);
const person = keyArguments[0] === '--person';
const require = createRequire(import.meta.url);
const createPrograms = require(path.resolve(buildDir, 'programs.js'));
const wasm = await WebAssembly.compile(fs.readFileSync(path.join(buildDir, 'programs.wasm')));

const drive = new Map();
for (const name of fs.readdirSync(dir)) {
  const file = path.join(dir, name);
  if (fs.statSync(file).isFile()) drive.set(name, new Uint8Array(fs.readFileSync(file)));
}
const before = new Map(drive);
const keys = makeKeys(person);
const pieces = person ? keyArguments.slice(1) : [];
if (!person) pressKeys(keys, Buffer.from(keyArguments[0] || '', 'latin1'));
const screen = [];
const [program, mode] = which.split('--');
const result = await runProgram(createPrograms, wasm, {
  program,
  mode: mode !== undefined,
  drive,
  keys,
  onScreen: (bytes) => screen.push(bytes),
  onWait: () => {
    // A person who has nothing more to type leaves the page: the keyboard has ended.
    if (pieces.length === 0) keys.ended = true;
    setTimeout(() => pressKeys(keys, Buffer.from(pieces.shift() || '', 'latin1')), 1);
  },
});
for (const [name, bytes] of drive) {
  if (before.get(name) !== bytes) fs.writeFileSync(path.join(dir, name), bytes);
}
fs.writeSync(1, mode !== undefined ? result.output : Buffer.concat(screen));
fs.writeSync(2, result.error);
process.exitCode = result.status;
