// The source's lines placed on the code: the one unit that reaches into the assembler's stages.
#include "source_map.h"

#include "bit_file.h"
#include "files.h"
#include "host.h"
#include "opcode_table.h"
#include "pass2.h"
#include "run.h"
#include "source.h"
#include "source_reader.h"

static constexpr uint16_t kUnit = 0x0031;

namespace {

bool present(std::string_view fixedName) {
  int handle = -1;
  if (host().openFile(fixedName, FileAccess::readExisting, handle) != 0) return false;
  host().closeFile(handle);
  return true;
}

std::string hex4(int value) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string           text      = "$0000";
  for (int i = 4; i >= 1; --i, value >>= 4) text[i] = kDigits[value & 15];
  return text;
}

}  // namespace

bool sourceFilesPresent() {
  return present(kSourceName) && present(kOpcodeTableName);
}

bool mapSource(Console& console, const std::string& code, SourceMap& map, std::string& problem) {
  Run* run = new Run(console);  // as the assembler's, it lives to the end of the program
  runPass1(*run);
  loadOpcodeTable(*run);
  TextReader* source = new TextReader;
  openForReading(*source, kSourceName, HERE);
  BoundedString sourceLine(kSourceColumns), listingLine(60), codeSlice(24);
  map.lines.clear();
  map.lineAt.assign(65536, -1);
  size_t at = 0;  // bytes of code placed so far
  while (!atEnd(*source, HERE)) {
    readSourceLine(*run, *source, sourceLine, kOperandColumns, HERE);
    padSourceLine(sourceLine);
    translateLine(*run, sourceLine, listingLine, codeSlice);
    MappedLine line;
    line.text.assign(reinterpret_cast<const char*>(sourceLine.bytes), sourceLine.len);
    const int bits   = codeBitCount(codeSlice);
    line.size        = bits / 8;
    const int number = static_cast<int>(map.lines.size()) + 1;
    for (int byte = 0; byte < line.size; ++byte, ++at) {
      int value = 0;
      for (int bit = 0; bit < 8; ++bit) {
        const uint8_t digit = codeSlice.bytes[byte * 8 + bit];
        value               = value << 1 | (digit == '1');
        if (digit != '0' && digit != '1') value = -1 << 9;
      }
      if (at >= code.size() || value != static_cast<uint8_t>(code[at])) {
        problem = "line " + std::to_string(number) + " of " + host().diskName(kSourceName) +
                  " does not make the code that " + host().diskName(kBitFileName) + " holds at " +
                  hex4(0x0500 + static_cast<int>(at)) +
                  "; run assembla again after changing the source";
        return false;
      }
    }
    if (line.size > 0) {
      line.address = static_cast<int>(0x0500 + at - line.size);
      if (map.lineAt[line.address] < 0) map.lineAt[line.address] = number - 1;
    }
    map.lines.push_back(std::move(line));
  }
  if (at != code.size()) {
    problem = host().diskName(kBitFileName) + " holds " + std::to_string(code.size()) +
              " bytes of code, " + host().diskName(kSourceName) + " makes " + std::to_string(at) +
              "; run assembla again after changing the source";
    return false;
  }
  return true;
}
