// The page's side of its worker (worker.js): one job at a time, its progress as it comes, and a
// stop that ends the worker and starts a fresh one for the next job.

let workerUrl = null;
let pageWorker = null;
let currentJob = null; // { resolve, reject, onProgress } of the job going on

function startWorker() {
  if (!workerUrl) {
    // The module's own script, then the worker's, both from the page itself: nothing is loaded
    // from outside, and the page still opens from disk.
    const source = document.getElementById("railcab-module").textContent + "\n" + document.getElementById("railcab-worker").textContent;
    workerUrl = URL.createObjectURL(new Blob([source], { type: "text/javascript" }));
  }
  pageWorker = new Worker(workerUrl);
  pageWorker.onmessage = (e) => {
    if (!currentJob) return;
    if (e.data.progress) {
      currentJob.onProgress(e.data.progress);
      return;
    }
    const job = currentJob;
    currentJob = null;
    if (e.data.failed) job.reject(new Error(e.data.failed));
    else job.resolve(e.data.done);
  };
  pageWorker.onerror = (e) => {
    e.preventDefault();
    if (!currentJob) return;
    const job = currentJob;
    currentJob = null;
    job.reject(new Error(e.message || "the worker stopped"));
  };
}

// Runs `job` ("check" or "run") on the scenario { bytes, path, frameMs } in the worker; resolves
// with its outcome, or with { stopped: true } when stopJob() ended it.
export function inWorker(job, scenario, onProgress) {
  if (!pageWorker) startWorker();
  if (currentJob) return Promise.reject(new Error("the worker is busy"));
  return new Promise((resolve, reject) => {
    currentJob = { resolve, reject, onProgress: onProgress || (() => {}) };
    // A copy of the bytes goes over, so the page keeps its own.
    pageWorker.postMessage({ job, bytes: scenario.bytes.slice(), path: scenario.path, frameMs: scenario.frameMs });
  });
}

export const jobGoing = () => currentJob !== null;

// Ends the job going on; the next job gets a fresh worker.
export function stopJob() {
  if (!currentJob) return;
  const job = currentJob;
  currentJob = null;
  pageWorker.terminate();
  pageWorker = null;
  job.resolve({ stopped: true });
}
