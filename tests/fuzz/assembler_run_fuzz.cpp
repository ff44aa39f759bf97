// Fuzz target: a whole run in memory over arbitrary source and table bytes, checked for what
// holds for every input: its listing, its bit file and its flags, and --check beside it.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "check.h"
#include "console.h"
#include "files.h"
#include "host_memory.h"
#include "reference_lines.h"
#include "run.h"

namespace {

constexpr uint8_t kOwnTable = 1;  // the table comes from the input, else the shipped one
constexpr uint8_t kBudget   = 2;  // the host's memory runs out after a number of blocks

constexpr size_t kSourceColumns = 33;
constexpr size_t kListingWidth  = 60;
constexpr size_t kOpcodeDigits  = 8;
constexpr size_t kOperandDigits = 16;
constexpr size_t kTableRows     = 160;

const char* const kModeCodes[] = {"imp", "acc", "ass", "abx", "aby", "ind", "pa0",
                                  "(x)", "()y", "p0x", "p0y", "imm", "rel", "   "};

std::string shippedTable;

void require(bool condition) {
  if (!condition) std::abort();
}

bool byteLess(const std::string& a, const std::string& b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return static_cast<uint8_t>(x) < static_cast<uint8_t>(y);
  });
}

struct Input {
  uint8_t     options = 0;
  long        budget  = -1;
  std::string source, table;
};

// Options byte; a budget byte when kBudget is set; with kOwnTable a 16-bit source length,
// low byte first, then the source and the table behind it; else the source alone.
Input split(const uint8_t* data, size_t size) {
  Input  input;
  size_t at     = 0;
  auto   take   = [&] { return at < size ? data[at++] : uint8_t{0}; };
  input.options = take();
  if (input.options & kBudget) input.budget = take();
  size_t sourceSize = size - at;
  if (input.options & kOwnTable) {
    const size_t low  = take();
    const size_t high = take();
    sourceSize        = std::min(low | high << 8, size - at);
  }
  const char* bytes = reinterpret_cast<const char*>(data);
  input.source.assign(bytes + at, sourceSize);
  at += sourceSize;
  if (input.options & kOwnTable) {
    input.table.assign(bytes + at, size - at);
  } else {
    input.table = shippedTable;
  }
  return input;
}

// The records of one listing line: columns 37 to 60, a blank (or nothing) where a byte
// would start ends the line's code, every character its code minus 48.
void appendRecords(std::string& bits, std::string_view line) {
  auto   at    = [&](size_t position) { return position < line.size() ? line[position] : ' '; };
  size_t count = 24;
  if (at(36) == ' ') {
    count = 0;
  } else if (at(44) == ' ') {
    count = 8;
  } else if (at(52) == ' ') {
    count = 16;
  }
  for (size_t p = 0; p < count; ++p) {
    const int value = static_cast<uint8_t>(at(36 + p)) - '0';
    bits += static_cast<char>(value & 0xFF);
    bits += static_cast<char>((value >> 8) & 0xFF);
  }
}

void checkCompleteRun(const Input& input, const MemoryHost& memory, const Run& run) {
  std::vector<std::string> lines = reference::lines(input.source, kSourceColumns);
  for (std::string& line : lines) line.resize(kSourceColumns, ' ');

  // The table's rows: its first 160 lines, key in 1-8 and value in 9-16.
  const std::vector<std::string> rows      = reference::lines(input.table, 16);
  const size_t                   loaded    = std::min(rows.size(), kTableRows);
  bool                           fullWidth = true, ascending = true;
  std::set<std::string>          keys;
  for (size_t r = 0; r < loaded; ++r) {
    fullWidth = fullWidth && rows[r].size() == 16;
    keys.insert(rows[r].substr(0, 8));
    if (r > 0) ascending = ascending && byteLess(rows[r - 1].substr(0, 8), rows[r].substr(0, 8));
  }

  // One listing line per source line, each CR LF ended, none longer than 60 characters.
  const std::string listing = memory.fileBytes("listing.txt");
  require(memory.hasFile("listing.txt"));
  require(listing.find('\x1A') == std::string::npos);
  std::string expectedBits;
  bool        errorTextShown = false;
  size_t      from           = 0;
  for (const std::string& source : lines) {
    const size_t end = listing.find("\r\n", from);
    require(end != std::string::npos);
    const std::string_view line(listing.data() + from, end - from);
    require(line.find('\r') == std::string_view::npos);
    require(line.size() <= kListingWidth);
    require(line.size() >= kSourceColumns + 3 + kOperandDigits);
    if (fullWidth) require(line.size() == kListingWidth);
    require(line.substr(0, kSourceColumns) == source);
    require(line.substr(kSourceColumns, 3) == "   ");
    const size_t operandAt = line.size() - kOperandDigits;
    require(operandAt - (kSourceColumns + 3) <= kOpcodeDigits);
    errorTextShown = errorTextShown || line.substr(operandAt, 4) == " err";
    appendRecords(expectedBits, line);
    from = end + 2;
  }
  require(from == listing.size());

  // The bit file holds exactly the records of the listing's code columns.
  const std::string bits = memory.fileBytes("macchin.dat");
  require(bits.size() % 2 == 0);
  require(bits == expectedBits);
  for (size_t i = 0; i < bits.size(); i += 2) {
    const auto value = static_cast<int16_t>(static_cast<uint8_t>(bits[i]) |
                                            static_cast<uint8_t>(bits[i + 1]) << 8);
    require(value >= -48 && value <= 207);
  }

  // The flags that the lines alone decide.
  bool                  badMode = false, twice = false, missingKey = false;
  std::set<std::string> labels;
  for (const std::string& line : lines) {
    const std::string mode  = line.substr(12, 3);
    badMode                 = badMode || std::none_of(std::begin(kModeCodes), std::end(kModeCodes),
                                                      [&](const char* code) { return mode == code; });
    const std::string label = line.substr(0, 8);
    if (label != std::string(8, ' ')) twice = !labels.insert(label).second || twice;
    missingKey = missingKey || keys.count(line.substr(9, 8)) == 0;
  }
  const ErrorFlags& flags = run.flags;
  require(flags.unknownMode == badMode);
  require(flags.nonHexOperand == errorTextShown);
  require(flags.duplicateLabel == twice);
  if (missingKey) require(flags.unknownOpcode);
  if (ascending) require(flags.unknownOpcode == missingKey);
  if (lines.empty()) {
    require(!flags.unknownOpcode && !flags.unknownOperand && !flags.pageZeroMismatch);
  }

  const Console& console = run.console;
  require(console.column >= 1 && console.column <= kColumns);
  require(console.row >= 1 && console.row <= kRows);
}

// --check on the same files: the kinds of error it names are the run's flags, its status says
// whether there is one, and its summary counts the bytes the run wrote.
void checkAgreesWithTheRun(MemoryHost& memory, const Run& ran, size_t bitFileBytes) {
  memory.output.clear();
  memory.limitAllocations(-1);  // the run spent the budget
  auto check  = std::make_unique<Run>(theConsole());
  int  status = -1;
  try {
    status = runCheck(*check);
  } catch (const ProgramExit&) {
    require(false);  // the run read both files to their end
  }
  check.reset();

  std::set<std::string> named;  // the tags of the errors: "file:line:column: error: ... [tag]"
  std::string           summary;
  for (size_t at = 0; at < memory.output.size();) {
    const size_t      end  = memory.output.find('\n', at);
    const std::string line = memory.output.substr(at, end - at);
    at                     = end + 1;
    const size_t third     = line.find(':', line.find(':', line.find(':') + 1) + 1);
    if (third == std::string::npos || line.compare(line.find(':'), 2, ": ") == 0) {
      summary = line;
    } else if (line.compare(third, 9, ": error: ") == 0) {
      named.insert(line.substr(line.rfind(" [") + 2));
    }
  }
  // A shifted line is one finding for the unknown opcode and mode it sets; a file without a
  // CR is the error no-line-ends, which no flag of the run reports.
  if (named.erase("shifted]") != 0) named.insert({"unknown-opcode]", "unknown-mode]"});
  const bool                         oneLine = named.erase("no-line-ends]") != 0;
  const ErrorFlags&                  flags   = ran.flags;
  const std::pair<const char*, bool> kinds[] = {
      {"duplicate-label]", flags.duplicateLabel  },
      {"unknown-opcode]",  flags.unknownOpcode   },
      {"unknown-mode]",    flags.unknownMode     },
      {"unknown-operand]", flags.unknownOperand  },
      {"page-zero]",       flags.pageZeroMismatch},
      {"not-hex]",         flags.nonHexOperand   },
  };
  bool any = false;
  for (const auto& [tag, set] : kinds) {
    require((named.count(tag) != 0) == set);
    any = any || set;
  }
  require(named.size() == static_cast<size_t>(std::count_if(std::begin(kinds), std::end(kinds),
                                                            [](auto& k) { return k.second; })));
  require(status == (any || oneLine ? 1 : 0));
  const size_t bytes = bitFileBytes / 16;
  require(summary.find(bytes == 0 ? "; no code"
                                  : "; " + std::to_string(bytes) +
                                        (bytes == 1 ? " byte" : " bytes")) != std::string::npos);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::ifstream file(ASSEMBLA_SHIPPED_TABLE, std::ios::binary);
  shippedTable.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  require(!shippedTable.empty());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Input input = split(data, size);
  MemoryHost  memory;
  setHost(memory);
  memory.putFile("vessanto.txt", input.source);
  memory.putFile("dicotomi.txt", input.table);
  if (input.budget >= 0) memory.limitAllocations(input.budget);
  resetConsole(theConsole());
  auto run    = std::make_unique<Run>(theConsole());
  int  status = -1;
  try {
    runAssembler(*run);
  } catch (const ProgramExit& stop) {
    status = stop.status;
  }
  Place ignored{};
  handOverEverythingHeld(ignored);  // a stop's batch must not be remembered past the run

  if (status == -1) {
    checkCompleteRun(input, memory, *run);
    checkAgreesWithTheRun(memory, *run, memory.fileBytes("macchin.dat").size());
  } else {
    // Only memory can run out: in pass 1, with the bit file created and nothing in it.
    require(status == 203 && input.budget >= 0);
    require(memory.hasFile("macchin.dat") && memory.fileBytes("macchin.dat").empty());
    require(!memory.hasFile("listing.txt"));
  }
  run.reset();  // gives its nodes back before the host goes
  return 0;
}
