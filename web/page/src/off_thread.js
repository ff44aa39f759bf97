// The option programs run in a worker beside the page (option_worker.js): startOffThread(wasm)
// gives run({program, mode, args, text, table}), which resolves to {status, output, error}.
export function startOffThread(wasm) {
  const worker = new Worker('option_worker.js');
  const answers = new Map();
  let next = 0;
  worker.onmessage = (event) => {
    const answer = answers.get(event.data.id);
    answers.delete(event.data.id);
    answer(event.data);
  };
  worker.postMessage({ wasm });
  return (request) => new Promise((resolve) => {
    answers.set(++next, resolve);
    worker.postMessage({ id: next, ...request });
  });
}
