// Text files line by line and record files of 16-bit integers, each failure a fatal stop.
#include "files.h"

#include <bit>
#include <cstring>

#include "byte_copy.h"
#include "fatal.h"
#include "host.h"
#include "text_lines.h"
#include "way_out.h"

namespace {

constexpr int kNotOpen          = 103;
constexpr int kNotOpenToRead    = 104;
constexpr int kNotOpenToWrite   = 105;
constexpr int kRecordIncomplete = 100;

void check(int code, Place place) {
  if (code != 0) fatalIoStop(code, place);
}

// ---- Text reader --------------------------------------------------------------------------

// True when a byte is ready at reader.position, refilling the buffer when it is used up.
bool byteReady(TextReader& reader, Place place) {
  if (reader.position < reader.filled) return true;
  if (reader.physicalEnd) return false;
  size_t got = 0;
  check(host().readFile(reader.handle, reader.buffer, sizeof reader.buffer, got), place);
  reader.position    = 0;
  reader.filled      = got;
  reader.physicalEnd = got < sizeof reader.buffer;
  // Looked for once a buffer, so that a line before it needs one search, for its CR.
  const void* eot = std::memchr(reader.buffer, kEndOfText, got);
  reader.endOfText =
      eot != nullptr ? static_cast<size_t>(static_cast<const uint8_t*>(eot) - reader.buffer) : got;
  return got > 0;
}

void requireReadable(const TextReader& reader, Place place) {
  if (reader.handle < 0) fatalIoStop(kNotOpenToRead, place);
}

// ---- Record files -------------------------------------------------------------------------

// Hands the batch to the system; the batch is gone afterwards, whatever the outcome.
int handOver(RecordFile& file) {
  return ::handOver(file.batch);
}

size_t pendingBytes(const RecordFile& file) {
  return file.batch.count.load(std::memory_order_relaxed);
}

// Raised once the bytes are in pending, so that a signal's hand-over finds whole records.
void setPendingBytes(RecordFile& file, size_t bytes, Place place) {
  file.batch.place = place;
  file.batch.count.store(bytes, std::memory_order_release);
}

void startRecordFile(RecordFile& file, int handle) {
  file.handle       = handle;
  file.position     = 0;
  file.size         = 0;
  file.batch.handle = handle;
  file.batch.bytes  = file.pending;
  file.batch.count  = 0;
  file.readPosition = 0;
  file.readFilled   = 0;
}

// The file's position moves on by bytes, and its size with it.
void advance(RecordFile& file, int64_t bytes) {
  file.position += bytes;
  if (file.position > file.size) file.size = file.position;
}

void requireOpen(const RecordFile& file, Place place) {
  if (file.handle < 0) fatalIoStop(kNotOpen, place);
}

}  // namespace

// ---- Text reader --------------------------------------------------------------------------

void openForReading(TextReader& reader, std::string_view fixedName, Place place) {
  int handle = -1;
  check(host().openFile(fixedName, FileAccess::readExisting, handle), place);
  reader.handle      = handle;
  reader.position    = 0;
  reader.filled      = 0;
  reader.endOfText   = 0;
  reader.physicalEnd = false;
}

bool atEnd(TextReader& reader, Place place) {
  requireReadable(reader, place);
  if (reader.position < reader.endOfText) return false;  // held, and before any 1Ah
  return !byteReady(reader, place) || reader.buffer[reader.position] == kEndOfText;
}

namespace {

// readLine for a line longer than the window, one the buffer does not hold whole, or one cut
// by a 1Ah; field.len is 0. Kept out of readLine so that the usual line saves and restores no
// registers for it.
[[gnu::noinline]] void readUnusualLine(TextReader& reader, BoundedString& field, Place place) {
  // A line longer than the window that the buffer holds whole, as the usual line is: its CR
  // and the byte after it buffered, no 1Ah before the CR. One search and one copy, not the
  // loop below.
  if (reader.position < reader.endOfText) {
    const uint8_t* from = reader.buffer + reader.position;
    const uint8_t* cr   = carriageReturnIn(from, reader.endOfText - reader.position);
    const size_t   line = cr != nullptr ? static_cast<size_t>(cr - from) : 0;
    if (cr != nullptr && reader.position + line + 1 < reader.filled) {
      const size_t taken = line < field.capacity ? line : field.capacity;
      copyBytes(field.bytes, from, taken);
      field.len = static_cast<uint8_t>(taken);
      reader.position += line + 1;
      if (reader.buffer[reader.position] == kLineFeed) ++reader.position;
      return;
    }
  }

  // Take bytes up to the CR or 1Ah, the physical end, or a full field.
  while (field.len < field.capacity && byteReady(reader, place)) {
    const uint8_t* from  = reader.buffer + reader.position;
    const size_t   room  = static_cast<size_t>(field.capacity - field.len);
    const size_t   ready = reader.filled - reader.position;
    const size_t   span  = ready < room ? ready : room;
    const uint8_t* stop  = lineStop(from, span);
    const size_t   taken = stop != nullptr ? static_cast<size_t>(stop - from) : span;
    std::memcpy(field.bytes + field.len, from, taken);
    field.len = static_cast<uint8_t>(field.len + taken);
    reader.position += taken;
    if (stop != nullptr) break;
  }

  // Skip the rest of the line and its CR, and an LF right after the CR; stop before a 1Ah.
  while (byteReady(reader, place)) {
    const uint8_t* from = reader.buffer + reader.position;
    const uint8_t* stop = lineStop(from, reader.filled - reader.position);
    if (stop == nullptr) {
      reader.position = reader.filled;
      continue;
    }
    reader.position += static_cast<size_t>(stop - from);
    if (*stop == kEndOfText) return;
    ++reader.position;  // the CR
    if (byteReady(reader, place) && reader.buffer[reader.position] == kLineFeed) ++reader.position;
    return;
  }
}

}  // namespace

void readLine(TextReader& reader, BoundedString& field, Place place) {
  requireReadable(reader, place);
  field.len = 0;

  // The usual line: within the window, its CR and the byte after it already buffered, no 1Ah
  // before the CR.
  const size_t at = reader.position;
  if (at < reader.endOfText && at + kLineWindow <= sizeof reader.buffer) {
    const size_t line = copyWindowToCarriageReturn(field.bytes, reader.buffer + at);
    if (line < reader.endOfText - at && at + line + 1 < reader.filled) {
      field.len       = static_cast<uint8_t>(line < field.capacity ? line : field.capacity);
      const size_t cr = at + line;
      reader.position = reader.buffer[cr + 1] == kLineFeed ? cr + 2 : cr + 1;
      return;
    }
  }
  readUnusualLine(reader, field, place);
}

const uint8_t* readBytes(TextReader& reader, size_t& count, Place place) {
  requireReadable(reader, place);
  count                = byteReady(reader, place) ? reader.filled - reader.position : 0;
  const uint8_t* bytes = reader.buffer + reader.position;
  reader.position += count;
  return bytes;
}

// ---- Text writer --------------------------------------------------------------------------

namespace {

void handOverText(TextWriter& writer, Place place) {
  const size_t count = writer.filled;
  writer.filled      = 0;
  if (count != 0) check(writeThrough(writer.handle, writer.buffer, count), place);
}

void appendText(TextWriter& writer, const uint8_t* bytes, size_t count, Place place) {
  while (count > 0) {
    const size_t room  = sizeof writer.buffer - writer.filled;
    const size_t taken = count < room ? count : room;
    std::memcpy(writer.buffer + writer.filled, bytes, taken);
    writer.filled += taken;
    bytes += taken;
    count -= taken;
    if (writer.filled == sizeof writer.buffer) handOverText(writer, place);
  }
}

}  // namespace

void createForWriting(TextWriter& writer, std::string_view fixedName, Place place) {
  int handle = -1;
  check(host().openFile(fixedName, FileAccess::createForWrite, handle), place);
  writer.handle = handle;
  writer.filled = 0;
}

void writeLine(TextWriter& writer, const BoundedString& text, Place place) {
  if (writer.handle < 0) fatalIoStop(kNotOpenToWrite, place);
  const size_t count = text.len;
  if (writer.filled + count + 2 <= sizeof writer.buffer) {
    copyBytes(writer.buffer + writer.filled, text.bytes, count);
    writer.buffer[writer.filled + count]     = kCarriageReturn;
    writer.buffer[writer.filled + count + 1] = kLineFeed;
    writer.filled += count + 2;
    if (writer.filled == sizeof writer.buffer) handOverText(writer, place);
    return;
  }
  static constexpr uint8_t kLineEnd[] = {kCarriageReturn, kLineFeed};
  appendText(writer, text.bytes, count, place);
  appendText(writer, kLineEnd, sizeof kLineEnd, place);
}

void close(TextWriter& writer, Place place) {
  if (writer.handle < 0) fatalIoStop(kNotOpen, place);
  handOverText(writer, place);
  const int handle = writer.handle;
  writer.handle    = -1;
  check(host().closeFile(handle), place);
}

// ---- Record files -------------------------------------------------------------------------

void createRecordFile(RecordFile& file, std::string_view fixedName, Place place) {
  int handle = -1;
  check(host().openFile(fixedName, FileAccess::createReadWrite, handle), place);
  startRecordFile(file, handle);
}

void openRecordFile(RecordFile& file, std::string_view fixedName, Place place) {
  int handle = -1;
  check(host().openFile(fixedName, FileAccess::openReadWrite, handle), place);
  startRecordFile(file, handle);
  check(host().fileSize(handle, file.size), place);
}

void writeRecord(RecordFile& file, int16_t value, Place place) {
  requireOpen(file, place);
  const size_t held = pendingBytes(file);
  if (held == 0 && !holdBytes(file.batch)) {
    // No room to keep a batch for the stops: this record goes out on its own.
    const uint8_t bytes[2] = {static_cast<uint8_t>(value & 0xFF),
                              static_cast<uint8_t>((value >> 8) & 0xFF)};
    check(writeThrough(file.handle, bytes, sizeof bytes), place);
  } else {
    file.pending[held]     = static_cast<uint8_t>(value & 0xFF);
    file.pending[held + 1] = static_cast<uint8_t>((value >> 8) & 0xFF);
    setPendingBytes(file, held + 2, place);
    if (held + 2 == sizeof file.pending) check(handOver(file), place);
  }
  advance(file, 2);
}

void writeRecords(RecordFile& file, const int16_t* values, int count, Place place) {
  if (count <= 0) return;
  requireOpen(file, place);
  const size_t bytes = 2 * static_cast<size_t>(count);
  const size_t held  = pendingBytes(file);
  // Records that fill the batch before their last, or find no batch kept: one at a time.
  if (held + bytes > sizeof file.pending || (held == 0 && !holdBytes(file.batch))) {
    for (int i = 0; i < count; ++i) writeRecord(file, values[i], place);
    return;
  }
  uint8_t* out = file.pending + held;
  if constexpr (std::endian::native == std::endian::little) {
    copyBytes(out, reinterpret_cast<const uint8_t*>(values), bytes);  // the records' own layout
  } else {
    for (int i = 0; i < count; ++i) {
      out[2 * i]     = static_cast<uint8_t>(values[i] & 0xFF);
      out[2 * i + 1] = static_cast<uint8_t>((values[i] >> 8) & 0xFF);
    }
  }
  setPendingBytes(file, held + bytes, place);
  // The usual batch: the position moved once.
  if (held + bytes < sizeof file.pending) {
    advance(file, static_cast<int64_t>(bytes));
  } else {
    advance(file, static_cast<int64_t>(bytes) - 2);  // a failing hand-over stops at the last
    check(handOver(file), place);
    advance(file, 2);
  }
}

int16_t readRecord(RecordFile& file, Place place) {
  requireOpen(file, place);
  if (file.readFilled - file.readPosition < 2) {
    // Keep the odd byte left over and fill the rest of the read-ahead behind it.
    const size_t left = file.readFilled - file.readPosition;
    if (left != 0) file.readAhead[0] = file.readAhead[file.readPosition];
    size_t got = 0;
    check(host().readFile(file.handle, file.readAhead + left, sizeof file.readAhead - left, got),
          place);
    file.readPosition = 0;
    file.readFilled   = left + got;
    if (file.readFilled < 2) fatalIoStop(kRecordIncomplete, place);
  }
  const uint8_t* bytes = file.readAhead + file.readPosition;
  file.readPosition += 2;
  file.position += 2;
  return static_cast<int16_t>(static_cast<uint16_t>(bytes[0] | (bytes[1] << 8)));
}

void readBufferedRecords(RecordFile& file, int16_t* values, int count) {
  const uint8_t* bytes = file.readAhead + file.readPosition;
  for (int i = 0; i < count; ++i) {
    values[i] = static_cast<int16_t>(static_cast<uint16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8)));
  }
  file.readPosition += 2 * static_cast<size_t>(count);
  file.position += 2 * static_cast<int64_t>(count);
}

bool atEnd(RecordFile& file, Place place) {
  requireOpen(file, place);
  return file.position >= file.size;
}

void close(RecordFile& file, Place place) {
  requireOpen(file, place);
  const int written = handOver(file);
  const int handle  = file.handle;
  file.handle       = -1;
  check(written, place);
  check(host().closeFile(handle), place);
}

void takeDrive(Place place) {
  check(host().takeDrive(), place);
}
