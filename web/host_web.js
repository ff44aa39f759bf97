// The page's side of the web host: drive A: as byte arrays, the screen, the keys and the end.
//
// The module's user sets, before the entry point is called:
//   Module.drive    a Map from names ("vessanto.txt") to Uint8Array; written files land there
//   Module.keys     {queue: [bytes], ended, interrupted, terminal, wake}: makeKeys of
//                   page/src/programs.js
//   Module.onScreen(bytes), Module.onOutput(bytes, toError), Module.onProgramEnd(status)
mergeInto(LibraryManager.library, {
  $webFiles: {
    handles: [],
    file: function (handle) {
      var entry = webFiles.handles[handle];
      return entry && entry.open ? entry : null;
    },
  },

  // name: as the drive knows it ("vessanto.txt"); access: FileAccess's order (readExisting,
  // createForWrite, createReadWrite, openReadWrite).
  webOpen__deps: ['$webFiles'],
  webOpen: function (namePointer, nameLength, access) {
    var drive = Module['drive'];
    var name = UTF8ArrayToString(HEAPU8.subarray(namePointer, namePointer + nameLength), 0);
    var creates = access === 1 || access === 2;
    if (!creates && !drive.has(name)) return -2;  // the file does not exist
    if (creates) drive.set(name, new Uint8Array(0));
    webFiles.handles.push({name: name, position: 0, open: true, grown: null});
    return webFiles.handles.length - 1;
  },

  webRead__deps: ['$webFiles'],
  webRead: function (handle, buffer, want) {
    var entry = webFiles.file(handle);
    if (!entry) return -1;
    var bytes = Module['drive'].get(entry.name);
    var got = Math.max(0, Math.min(want, bytes.length - entry.position));
    HEAPU8.set(bytes.subarray(entry.position, entry.position + got), buffer);
    entry.position += got;
    return got;
  },

  // Files grow by doubling; the drive's array is the written length's view of the store.
  webWrite__deps: ['$webFiles'],
  webWrite: function (handle, bytes, count) {
    var entry = webFiles.file(handle);
    if (!entry) return -1;
    var drive = Module['drive'];
    var old = drive.get(entry.name);
    var end = entry.position + count;
    if (!entry.grown || entry.grown.length < end) {
      var grown = new Uint8Array(Math.max(end, 2 * (entry.grown ? entry.grown.length : 4096)));
      grown.set(old);
      entry.grown = grown;
    }
    entry.grown.set(HEAPU8.subarray(bytes, bytes + count), entry.position);
    entry.position = end;
    var length = Math.max(old.length, end);
    drive.set(entry.name, entry.grown.subarray(0, length));
    return 0;
  },

  webSize__deps: ['$webFiles'],
  webSize: function (handle) {
    var entry = webFiles.file(handle);
    return entry ? Module['drive'].get(entry.name).length : -1;
  },

  webClose__deps: ['$webFiles'],
  webClose: function (handle) {
    var entry = webFiles.file(handle);
    if (!entry) return -1;
    entry.open = false;
    return 0;
  },

  webScreen: function (bytes, count) {
    Module['onScreen'](HEAPU8.slice(bytes, bytes + count));
  },

  // A byte, -1 (none yet), -2 (no more keys) or -3 (the interrupt key). A wait with no limit
  // tells the page (onWait) that the program is waiting for the person.
  webKey__deps: ['$Asyncify'],
  webKey: function (timeoutMs) {
    var keys = Module['keys'];
    var now = function () {
      if (keys.interrupted) return -3;
      if (keys.queue.length) return keys.queue.shift();
      return keys.ended ? -2 : -1;
    };
    // Coming back from a wait, the program's stack is being rebuilt: handleSleep hands it the
    // key that ended the wait.
    if (Asyncify.state === Asyncify.State.Normal) {
      var byte = now();
      if (byte !== -1 || timeoutMs === 0) return byte;
    }
    return Asyncify.handleSleep(function (wakeUp) {
      var timer = null;
      keys.wake = function () {
        keys.wake = null;
        if (timer !== null) clearTimeout(timer);
        wakeUp(now());
      };
      if (timeoutMs > 0) {
        timer = setTimeout(function () { keys.wake = null; wakeUp(-1); }, timeoutMs);
      } else if (Module['onWait']) {
        Module['onWait']();
      }
    });
  },

  webKeyboardIsTerminal: function () {
    return Module['keys'].terminal ? 1 : 0;
  },

  webInterruptPending: function () {
    return Module['keys'].interrupted ? 1 : 0;
  },

  webDiscardKeys: function () {
    Module['keys'].queue.length = 0;
  },

  webOutput: function (toError, bytes, count) {
    Module['onOutput'](HEAPU8.slice(bytes, bytes + count), toError !== 0);
  },

  // The program ends here: its status goes to the page and the instance never runs again.
  webExit: function (status) {
    Module['onProgramEnd'](status);
    throw new ExitStatus(status);
  },
});
