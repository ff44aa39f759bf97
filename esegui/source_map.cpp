// The source's lines placed on the code: the one unit that reaches into the assembler's stages.
#include "source_map.h"

#include <memory>

#include "bit_file.h"
#include "host.h"
#include "line_values.h"
#include "opcode_table.h"
#include "passes.h"
#include "source.h"
#include "symbol_table.h"

// Places source lines on the loaded code by running the assembler's two passes over the source
// again. Pass 1 comes first with the symbols, then the opcode table is loaded, and pass 2 hands
// each line's code to a callback that compares it with code byte by byte. The counter at runs on
// through all lines and is what turns a line into an address from $0500. The first difference ends
// the placing and is put in words for the caller.
static constexpr uint16_t kUnit = 0x0031;

namespace {

// Tries a real open for reading and closes it at once; whatever code the open fails with counts as
// absent.
bool present(std::string_view fixedName) {
  int handle = -1;
  if (host().openFile(fixedName, FileAccess::readExisting, handle) != 0) return false;
  host().closeFile(handle);
  return true;
}

std::string hex4(int value) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string           text      = "$0000";
  // Fills from the right, leaving the "$" at index 0: 0x051B gives "$051B".
  for (int i = 4; i >= 1; --i, value >>= 4) text[i] = kDigits[value & 15];
  return text;
}

}  // namespace

bool sourceFilesPresent() {
  return present(kSourceName) && present(kOpcodeTableName);
}

bool mapSource(const std::string& code, SourceMap& map, std::string& problem) {
  // Large for the stack; freed on return, as nothing of them is kept.
  const auto symbols = std::make_unique<SymbolTable>();
  const auto opcodes = std::make_unique<OpcodeTable>();
  walkPass1(*symbols, HERE, [](const SourceLine&, const Pass1Line&) {});
  loadOpcodeTable(*opcodes);
  map.lines.clear();
  map.lineAt.assign(65536, -1);
  size_t at      = 0;  // bytes of code placed so far
  bool   matches = true;
  walkPass2(*symbols, *opcodes, HERE,
            [&](const SourceLine& line, const Pass2Line& done, const LineCarry&) {
              // The walk itself goes on after a mismatch, so the later lines are passed over here
              // and problem keeps the first one.
              if (!matches) return;
              MappedLine mapped;
              mapped.text = std::string(line.padded.view());
              mapped.size = codeBitCount(done.codeSlice) / 8;
              for (int byte = 0; byte < mapped.size; ++byte, ++at) {
                int value = 0;
                for (int bit = 0; bit < 8; ++bit) {
                  const uint8_t digit = done.codeSlice.bytes[byte * 8 + bit];
                  value               = value << 1 | (digit == '1');
                  // A character other than 0 or 1 makes value negative, and the at most seven
                  // shifts that follow keep it so; it can then equal no byte from 0 to 255.
                  if (digit != '0' && digit != '1') value = -1 << 9;
                }
                // The size is tested first, so code is not read past its end. The cast matters
                // where char is signed: A9 would otherwise compare as -87.
                if (at >= code.size() || value != static_cast<uint8_t>(code[at])) {
                  problem = "line " + std::to_string(line.number) + " of " +
                            host().diskName(kSourceName) + " does not make the code that " +
                            host().diskName(kBitFileName) + " holds at " +
                            hex4(0x0500 + static_cast<int>(at)) +
                            "; run assembla again after changing the source";
                  matches = false;
                  return;
                }
              }
              if (mapped.size > 0) {
                // at already stands behind this line's bytes: for a first line of two bytes it is
                // 2, and the address is 0x0500 + 2 - 2.
                mapped.address = static_cast<int>(0x0500 + at - mapped.size);
                if (map.lineAt[mapped.address] < 0) {
                  // Taken before the push_back below, so the size is the index this line is about
                  // to get.
                  map.lineAt[mapped.address] = static_cast<int>(map.lines.size());
                }
              }
              map.lines.push_back(std::move(mapped));
            });
  if (!matches) return false;
  // Every line matched, but the bit file goes on after the last of them. The opposite case, too
  // few bytes, was caught in the callback.
  if (at != code.size()) {
    problem = host().diskName(kBitFileName) + " holds " + std::to_string(code.size()) +
              " bytes of code, " + host().diskName(kSourceName) + " makes " + std::to_string(at) +
              "; run assembla again after changing the source";
    return false;
  }
  return true;
}
