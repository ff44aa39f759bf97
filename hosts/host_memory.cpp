// The in-memory host: files in a map, the screen in a string, keys from a string.
#include "host_memory.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// Plays drive, screen and keyboard from memory, with faults that a test sets beforehand. An open
// strips "a:\" from the name, applies the faults set for it and adds an entry to handles; the
// handle is that entry's index, and reads, writes and closes find it again through openAt.
// Contents live in files by name, so two handles on one name share the bytes but each has its own
// position. Blocks given out are remembered until they are released or the host is destroyed.
std::string nameOnDrive(std::string_view fixedName) {
  if (fixedName.size() >= 3 && (fixedName[0] == 'a' || fixedName[0] == 'A') &&
      fixedName[1] == ':' && fixedName[2] == '\\') {
    fixedName.remove_prefix(3);
  }
  return std::string(fixedName);
}

}  // namespace

MemoryHost::~MemoryHost() {
  for (void* block : blocks) std::free(block);
  if (&host() == this) setHost(processHost());
}

void MemoryHost::putFile(const std::string& name, std::string bytes) {
  files[name] = std::move(bytes);
}

bool MemoryHost::hasFile(const std::string& name) const {
  return files.count(name) != 0;
}

std::string MemoryHost::fileBytes(const std::string& name) const {
  const auto found = files.find(name);
  return found == files.end() ? std::string() : found->second;
}

void MemoryHost::failOpen(const std::string& name, int code) {
  openFailures[name] = code;
}

void MemoryHost::changeAtOpen(const std::string& name, int open, std::string bytes) {
  changes[name] = Change{open, std::move(bytes)};
}

void MemoryHost::limitCapacity(const std::string& name, size_t capacity) {
  capacities[name] = capacity;
}

void MemoryHost::limitAllocations(long count) {
  allocationsLeft = count;
}

void MemoryHost::setKeys(std::string keys) {
  keyBytes    = std::move(keys);
  // Starts over at the first byte: keys left from an earlier string are gone.
  keyPosition = 0;
}

int MemoryHost::openHandles() const {
  return static_cast<int>(std::count_if(handles.begin(), handles.end(),
                                        [](const OpenFile& file) { return file.open; }));
}

// Gives nullptr for a handle that was never given out or is closed. The pointer leads into the
// vector, so it must not be kept across an openFile, whose push_back may move the entries.
MemoryHost::OpenFile* MemoryHost::openAt(int handle) {
  if (handle < 0 || static_cast<size_t>(handle) >= handles.size()) return nullptr;
  OpenFile& file = handles[static_cast<size_t>(handle)];
  return file.open ? &file : nullptr;
}

int MemoryHost::openFile(std::string_view fixedName, FileAccess access, int& handle) {
  const std::string name = nameOnDrive(fixedName);
  // Opens are counted only for names that have a change, and before the failures below, so a
  // failing open counts too. With open = 2 the first open finds the old bytes, the second the new
  // ones, and later opens whatever the file holds by then.
  if (const auto change = changes.find(name);
      change != changes.end() && ++opens[name] == change->second.open) {
    files[name] = change->second.bytes;
  }
  // Comes before the switch so that a create made to fail does not empty the file.
  if (const auto failure = openFailures.find(name); failure != openFailures.end()) {
    return failure->second;
  }
  switch (access) {
    case FileAccess::readExisting:
    case FileAccess::openReadWrite:
    case FileAccess::readUnlessWritten:
      if (!hasFile(name)) return 2;
      break;
    case FileAccess::createForWrite:
    case FileAccess::createReadWrite:
      // The index operator also makes the entry when there is no such file yet.
      files[name].clear();
      break;
  }
  handles.push_back(OpenFile{name, 0, true});
  handle = static_cast<int>(handles.size() - 1);
  return 0;
}

int MemoryHost::readFile(int handle, uint8_t* buffer, size_t want, size_t& got) {
  got            = 0;
  OpenFile* file = openAt(handle);
  if (file == nullptr) return kOtherFailure;
  const std::string& bytes = files[file->name];
  // With 10 bytes, position 8 and want 4, got is 2. At the end it stays 0 and the call still
  // returns 0: the end is no failure.
  if (file->position < bytes.size()) got = std::min(want, bytes.size() - file->position);
  std::memcpy(buffer, bytes.data() + file->position, got);
  file->position += got;
  return 0;
}

int MemoryHost::writeFile(int handle, const uint8_t* bytes, size_t count) {
  OpenFile* file = openAt(handle);
  if (file == nullptr) return kOtherFailure;
  size_t stored = count;
  if (const auto limit = capacities.find(file->name); limit != capacities.end()) {
    // The comparison comes first because the unsigned subtraction would wrap once position is past
    // the limit. With a capacity of 10, position 8 and count 4, two bytes are stored and 101 is
    // returned.
    stored = file->position >= limit->second ? 0 : std::min(count, limit->second - file->position);
  }
  std::string& data = files[file->name];
  // Only ever grows the file: a write in the middle leaves the bytes behind it as they were.
  if (data.size() < file->position + stored) data.resize(file->position + stored);
  std::memcpy(data.data() + file->position, bytes, stored);
  file->position += stored;
  return stored == count ? 0 : 101;
}

int MemoryHost::fileSize(int handle, int64_t& size) {
  OpenFile* file = openAt(handle);
  if (file == nullptr) return kOtherFailure;
  size = static_cast<int64_t>(files[file->name].size());
  return 0;
}

int MemoryHost::closeFile(int handle) {
  OpenFile* file = openAt(handle);
  if (file == nullptr) return kOtherFailure;
  // The entry stays in the vector, so the other handles keep their indexes and this number is not
  // given out again.
  file->open = false;
  return 0;
}

void* MemoryHost::allocate(size_t bytes) {
  if (allocationsLeft == 0) return nullptr;
  // Counts down only from a positive limit; a negative one stays as it is and never reaches the
  // refusal above.
  if (allocationsLeft > 0) --allocationsLeft;
  // malloc may answer a size of 0 with nullptr, which the caller would take for memory that ran
  // out.
  void* block = std::malloc(bytes != 0 ? bytes : 1);
  if (block != nullptr) blocks.insert(block);
  return block;
}

void MemoryHost::release(void* block) {
  if (block == nullptr) return;
  // Forgotten before it is freed, or the destructor would free it a second time.
  blocks.erase(block);
  std::free(block);
}

int MemoryHost::takeDrive() {
  if (driveHeldElsewhere) return 5;
  driveTaken = true;
  return 0;
}

void MemoryHost::writeScreen(const char* bytes, size_t count) {
  screen.append(bytes, count);
}

int MemoryHost::readKeyByte(int /*timeoutMs*/) {
  ++keyReads;
  // With interruptAfterReads = 2 the first two reads give keys and the third is interrupted.
  // Nothing here lowers the flag again, so the reads after it are interrupted too.
  if (interruptAfterReads >= 0 && keyReads > interruptAfterReads) interrupt = 1;
  if (interrupt) return kInterrupted;
  if (keyPosition >= keyBytes.size()) return kEndOfInput;
  // Through uint8_t, so that a byte above 127 comes back as 128 to 255 and not as a negative
  // number.
  return static_cast<uint8_t>(keyBytes[keyPosition++]);
}

void MemoryHost::discardPendingKeys() {
  keyPosition   = keyBytes.size();
  keysDiscarded = true;
}

bool MemoryHost::writeOutput(const char* bytes, size_t count) {
  output.append(bytes, count);
  return true;
}

void MemoryHost::writeError(const char* bytes, size_t count) {
  errors.append(bytes, count);
}

void MemoryHost::endProcess(int status) {
  // Throwing keeps the promise not to return and unwinds the stack up to exitStatusOf or another
  // catch.
  throw ProgramExit{status};
}
