// Run: assembla on the screen, its files offered for download, then vedibit on the bit file.
import { makeKeys, runProgram } from './programs.js';

const $ = (id) => document.getElementById(id);
const decoder = new TextDecoder();

function download(link, name, bytes) {
  if (link.href) URL.revokeObjectURL(link.href);
  link.href = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
  link.download = name;
  link.hidden = false;
}

const status = (text) => { $('run-status').textContent = text; };

// The time to the first page's wait, which the benchmark reads.
function timeFirstScreen(page, screen) {
  const started = performance.now();
  const waitsBefore = screen.waits;
  const timer = setInterval(() => {
    if (screen.waits > waitsBefore && screen.pendingWrites === 0) {
      clearInterval(timer);
      page.firstScreenMs = performance.now() - started;
    }
  }, 5);
  return () => clearInterval(timer);
}

// The listing and the bit file, and the bytes that vedibit --bytes makes of it.
async function offerFiles(core, drive) {
  if (drive.has('listing.txt')) download($('dl-listing'), 'listing.txt', drive.get('listing.txt'));
  if (!drive.has('macchin.dat')) return;
  download($('dl-bits'), 'macchin.dat', drive.get('macchin.dat'));
  const bytes = await runProgram(core.createPrograms, core.wasm,
    { program: 'vedibit', mode: true, drive: new Map(drive), keys: makeKeys(false) });
  if (bytes.status === 0) download($('dl-bytes'), 'code.bin', bytes.output);
  else $('bytes-note').textContent = decoder.decode(bytes.error).trim();
}

// page: the state the browser tests read; screen: the terminal; drive(): the files to run on.
export function wireRun(page, screen, drive) {
  $('run').addEventListener('click', async () => {
    if (page.state !== 'idle' && page.state !== 'done') return;
    $('run').disabled = true;
    for (const id of ['dl-listing', 'dl-bits', 'dl-bytes']) $(id).hidden = true;
    $('bytes-note').textContent = '';
    const files = drive();
    if (page.endStepping) page.endStepping();
    page.state = 'assembla';
    page.firstScreenMs = null;
    status('assembla runs: Enter goes on, Ctrl-C stops');
    const timed = timeFirstScreen(page, screen);
    screen.term.focus();
    // The whole screen in sight: in a narrow window it is under the editor, below the fold.
    $('terminal').scrollIntoView({ block: 'nearest' });
    const assembled = await screen.run(page.core, 'assembla', files);
    timed();
    page.status = assembled.status;
    status(`assembla ended with status ${assembled.status}`);
    await offerFiles(page.core, files);
    if (assembled.status === 0 && page.onAssembled) await page.onAssembled(files);
    if (assembled.status === 0) {
      page.state = 'vedibit';
      status('vedibit shows macchin.dat: Enter goes on, Ctrl-C stops');
      const viewed = await screen.run(page.core, 'vedibit', files);
      page.status = viewed.status;
      status(`assembla ended with status 0, vedibit with status ${viewed.status}`);
    }
    page.state = 'done';
    $('run').disabled = false;
  });
}
