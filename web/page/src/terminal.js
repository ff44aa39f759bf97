// The 80x25 screen of the page: the programs' own bytes shown by xterm.js, its keys handed to
// the program that runs, Ctrl-C as the interrupt key.
import { Terminal } from '@xterm/xterm';
import { makeKeys, pressInterrupt, pressKeys, runProgram } from './programs.js';

export function makeScreen(element) {
  const term = new Terminal({
    cols: 80, rows: 25, scrollback: 0, convertEol: false, cursorBlink: false,
    fontFamily: '"DejaVu Sans Mono", "Liberation Mono", monospace', fontSize: 15,
  });
  term.open(element);
  // Tab means nothing to the programs (a wait ignores it): it leaves the screen, as in the
  // rest of the page, so that the keyboard is never held there.
  term.attachCustomKeyEventHandler((event) => event.key !== 'Tab');
  const encoder = new TextEncoder();
  const screen = {
    term,
    keys: null,        // the running program's keys; null when none runs
    waits: 0,          // waits of the programs for a key so far
    waiting: false,    // the program waits for a key now, and nothing typed has reached it
    pendingWrites: 0,  // screen bytes given to the terminal and not yet shown
    // The 25 rows that the terminal shows, trailing blanks removed.
    rows() {
      const buffer = term.buffer.active;
      const rows = [];
      for (let r = 0; r < 25; ++r) {
        const line = buffer.getLine(buffer.viewportY + r);
        rows.push(line ? line.translateToString(true).replace(/ +$/, '') : '');
      }
      return rows;
    },
    cursor() {
      const buffer = term.buffer.active;
      return [buffer.cursorX + 1, buffer.cursorY + 1];
    },
    // One start of a program on the drive, on this screen: {status, output, error}.
    run(core, program, drive) {
      const keys = makeKeys(true);
      screen.keys = keys;
      return runProgram(core.createPrograms, core.wasm, {
        program, mode: false, drive, keys,
        onScreen: (bytes) => {
          screen.pendingWrites++;
          term.write(bytes, () => { screen.pendingWrites--; });
        },
        onWait: () => { screen.waits++; screen.waiting = true; },
      }).finally(() => { screen.keys = null; screen.waiting = false; });
    },
  };
  term.onData((data) => {
    const keys = screen.keys;
    if (!keys) return;
    screen.waiting = false;
    if (data.includes('\x03')) pressInterrupt(keys);
    else pressKeys(keys, encoder.encode(data));
  });
  return screen;
}
