// Stepping after Run: esegui's session in an instance of the core; every step's state is the
// core's JSON, which this only draws (registers and flags as bits, memory, the line of PC).
import { makeKeys } from './programs.js';

const $ = (id) => document.getElementById(id);

function instanceOf(core, drive) {
  return core.createPrograms({
    drive, keys: makeKeys(false),
    onScreen: () => {}, onWait: () => {}, onOutput: () => {}, onProgramEnd: () => {},
    quit: (status, thrown) => { throw thrown; },
    print: () => {}, printErr: () => {},
    instantiateWasm: (imports, done) => {
      WebAssembly.instantiate(core.wasm, imports).then((instance) => done(instance, core.wasm));
      return {};
    },
  });
}

function cell(text, className) {
  const span = document.createElement('span');
  span.textContent = text;
  if (className) span.className = className;
  return span;
}

function bits(text) {
  const row = cell('', 'step-bits');
  for (const bit of text) row.append(cell(bit, bit === '1' ? 'b1' : 'b0'));
  return row;
}

function drawRegisters(state) {
  const box = $('step-registers');
  box.replaceChildren();
  for (const r of state.registers) {
    const row = cell('', 'reg');
    row.dataset.name = r.name;
    row.append(cell(r.name, 'name'), cell('$' + r.hex, 'hex'), bits(r.bits));
    box.append(row);
  }
  const flags = cell('', 'reg flags');
  flags.dataset.name = 'P';
  const names = cell('', 'step-bits names');
  for (const name of state.flags.names) names.append(cell(name));
  const column = cell('', 'column');
  column.append(names, bits(state.flags.bits));
  flags.append(cell('P', 'name'), cell('$' + state.flags.hex, 'hex'), column);
  box.append(flags);
}

// Marks: '*' the last step wrote the byte, '+' it differs from the start.
function drawMemory(state) {
  const box = $('step-memory');
  box.replaceChildren();
  for (const view of state.views) {
    const block = cell('', 'view');
    block.dataset.name = view.name;
    block.append(cell(view.name, 'title'));
    for (let at = 0; at < view.marks.length; at += 16) {
      const row = cell('', 'row');
      row.append(cell((view.start + at).toString(16).toUpperCase().padStart(4, '0'), 'addr'));
      for (let i = at; i < Math.min(at + 16, view.marks.length); ++i) {
        const mark = view.marks[i];
        row.append(cell(view.bytes.substr(2 * i, 2), mark === '*' ? 'wrote' : mark === '+' ? 'changed' : ''));
      }
      block.append(row);
    }
    box.append(block);
  }
}

// page: the state the browser tests read; editor: its line marks and its gutter's clicks.
export function wireStepper(page, editor) {
  let instance = null, files = null, timer = null;
  const state = () => JSON.parse(instance.UTF8ToString(instance._webStepState()));

  function draw() {
    const s = state();
    page.stepper = s;
    if (!s.loaded) {
      $('step-status').textContent = s.problem;
      editor.setStep(0, []);
      return s;
    }
    $('step-status').textContent = s.ended ? s.end
      : `PC $${s.pc} ${s.instruction}: ${s.counts}` +
        (s.atBreakpoint ? ', at a breakpoint' : '');
    $('step-last').textContent = 'last: ' + s.last;
    drawRegisters(s);
    drawMemory(s);
    editor.setStep(s.ended ? 0 : s.line, s.breakpoints);
    $('step').disabled = s.ended;
    $('step-run').disabled = s.ended;
    return s;
  }

  function pause() {
    if (timer !== null) clearInterval(timer);
    timer = null;
    $('step-run').textContent = 'Run';
  }

  // A source opened during the Run, or while the session starts, has put its program away.
  async function load() {
    pause();
    const loaded = await instanceOf(page.core, new Map(files));
    if (!editor.stillAssembled()) return;
    instance = loaded;
    instance._webStepLoad();
    $('step-pane').hidden = false;
    draw();
  }

  // Steps a second at the chosen speed, or as fast as the core goes (0), to the end or a
  // breakpoint.
  function run() {
    if (timer !== null) return pause();
    const speed = Number($('step-speed').value);
    const tick = 50;
    let owed = 0;
    $('step-run').textContent = 'Pause';
    timer = setInterval(() => {
      owed += speed === 0 ? 200000 : speed * tick / 1000;
      const count = Math.floor(owed);
      if (count === 0) return;
      owed -= count;
      const before = state().instructions;
      const ended = instance._webStepRun(count);
      const s = draw();
      // The core stops at a breakpoint it reaches, also at a tick's last instruction.
      if (ended || (s.atBreakpoint && s.instructions > before)) pause();
    }, tick);
  }

  $('step').addEventListener('click', () => { pause(); instance._webStepRun(1); draw(); });
  $('step-run').addEventListener('click', run);
  $('step-reset').addEventListener('click', () => load());
  editor.onLineNumberClick((line) => {
    if (!instance) return;
    instance._webStepBreakpoint(line);
    draw();
  });

  // A new run or a new text ends the session of the last one: its program may be no more.
  page.endStepping = () => {
    pause();
    instance = null;
    $('step-pane').hidden = true;
    editor.setStep(0, []);
  };

  // After a run of assembla that wrote the bit file: its files, the session at its start.
  page.onAssembled = async (drive) => {
    files = drive;
    await load();
  };
}
