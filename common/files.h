// Text files read and written line by line, and files of 16-bit records.
#pragma once

#include <cstdint>
#include <string_view>

#include "bounded_string.h"
#include "host.h"
#include "place.h"
#include "way_out.h"

// Every operation checks itself: a failure ends the program through fatalIoStop at place.

struct TextReader {
  int     handle = -1;
  uint8_t buffer[65536];
  size_t  position    = 0;  // next unread byte in buffer
  size_t  filled      = 0;  // bytes held in buffer
  size_t  endOfText   = 0;  // where the first 1Ah in buffer stands, or filled: none is held
  bool    physicalEnd = false;
};

struct TextWriter {
  int     handle = -1;
  uint8_t buffer[65536];
  size_t  filled = 0;
};

struct RecordFile {
  int     handle   = -1;
  int64_t position = 0;  // byte position in the file
  int64_t size     = 0;  // the file's size in bytes
  // Records reach the system in batches: handed over when the batch is full, before every wait
  // for Enter, at close, and by the way out however the program ends, so no record written is
  // ever lost. batch.count is how many bytes of pending it holds.
  uint8_t   pending[16384];
  HeldBytes batch;
  uint8_t   readAhead[16384];
  size_t    readPosition = 0, readFilled = 0;
};

void openForReading(TextReader& reader, std::string_view fixedName, Place place);
bool atEnd(TextReader& reader, Place place);
void readLine(TextReader& reader, BoundedString& field, Place place);
// The file's next bytes as they stand, not cut into lines, count of them; count 0 at its
// physical end. For a reader of what lines never show; the file's lines are not read after it.
const uint8_t* readBytes(TextReader& reader, size_t& count, Place place);
// The unread bytes the buffer already holds (count of them in available); reads nothing.
inline const uint8_t* peekBuffered(const TextReader& reader, size_t& available) {
  available = reader.filled - reader.position;
  return reader.buffer + reader.position;
}

void createForWriting(TextWriter& writer, std::string_view fixedName, Place place);
void writeLine(TextWriter& writer, const BoundedString& text, Place place);
void close(TextWriter& writer, Place place);

void createRecordFile(RecordFile& file, std::string_view fixedName, Place place);
void openRecordFile(RecordFile& file, std::string_view fixedName, Place place);
void writeRecord(RecordFile& file, int16_t value, Place place);
// The same as count writeRecord calls, one after another.
void    writeRecords(RecordFile& file, const int16_t* values, int count, Place place);
int16_t readRecord(RecordFile& file, Place place);
// How many records readRecord gives from what was read ahead, without asking the system (and
// so without a failure).
inline size_t recordsBuffered(const RecordFile& file) {
  return (file.readFilled - file.readPosition) / 2;
}
// The same as count readRecord calls, count at most recordsBuffered: none of them can fail.
void readBufferedRecords(RecordFile& file, int16_t* values, int count);
bool atEnd(RecordFile& file, Place place);
void close(RecordFile& file, Place place);

// This program alone works on the drive for the rest of its life; another program holding
// it is a stop with 5, before any file is opened.
void takeDrive(Place place);
