// assembla --check in memory: its stops, that it touches nothing, and its errors line by line
// against the flags that whole runs set.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "assembler_support.h"
#include "check.h"
#include "run.h"

namespace {

std::string shippedTable() {
  static const std::string table = [] {
    std::ifstream      file(SHIPPED_TABLE, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
  }();
  return table;
}

struct Finding {
  int         line = 0, column = 0;
  std::string severity, message, tag;
};

// The findings of --check's output; its last line, the summary, apart.
std::vector<Finding> findingsOf(const std::string& output, std::string* summary = nullptr) {
  std::vector<Finding> findings;
  std::istringstream   lines(output);
  std::string          text;
  while (std::getline(lines, text)) {
    const size_t first = text.find(':');
    if (text.compare(first, 2, ": ") == 0) {
      if (summary != nullptr) *summary = text;
      continue;
    }
    const size_t second = text.find(':', first + 1), third = text.find(':', second + 1);
    const size_t fourth = text.find(':', third + 1), tag = text.rfind(" [");
    Finding      finding;
    finding.line     = std::stoi(text.substr(first + 1, second - first - 1));
    finding.column   = std::stoi(text.substr(second + 1, third - second - 1));
    finding.severity = text.substr(third + 2, fourth - third - 2);
    finding.message  = text.substr(fourth + 2, tag - fourth - 2);
    finding.tag      = text.substr(tag + 2, text.size() - tag - 3);
    findings.push_back(finding);
  }
  return findings;
}

struct Outcome {
  int         status = -1;
  std::string output, errors;
  bool        untouched = false;  // no screen byte, no console taken, no file made or changed
};

// --check on a drive of its own.
Outcome checkOn(MemoryHost& drive, const std::map<std::string, std::string>& files) {
  for (const auto& [name, bytes] : files) drive.putFile(name, bytes);
  setHost(drive);
  resetConsole(theConsole());
  Outcome outcome;
  {
    Run run(theConsole());
    try {
      outcome.status = runCheck(run);
    } catch (const ProgramExit& stop) {
      outcome.status = stop.status;
    }
  }
  outcome.output    = drive.output;
  outcome.errors    = drive.errors;
  outcome.untouched = drive.screen.empty() && !drive.consoleStarted;
  for (const char* name : {"vessanto.txt", "dicotomi.txt", "listing.txt", "macchin.dat"}) {
    const auto given  = files.find(name);
    outcome.untouched = outcome.untouched && drive.hasFile(name) == (given != files.end()) &&
                        (given == files.end() || drive.fileBytes(name) == given->second);
  }
  setHost(posixHost());
  return outcome;
}

Outcome check(const std::string& source, const std::string& table = shippedTable()) {
  MemoryHost drive;
  return checkOn(drive, {
                            {"vessanto.txt", source},
                            {"dicotomi.txt", table }
  });
}

TEST(Check, AFileThatCannotBeReadEndsWithTheRunsCodeAndItsNameInWords) {
  struct Case {
    const char* what;
    const char* missing;  // a file left out
    const char* failing;  // a file whose open fails with code
    int         code;
    const char* message;
  };
  const Case cases[] = {
      {"no source",       "vessanto.txt", "",             2,
       "assembla --check: cannot read vessanto.txt: the file does not exist (status 2)\n" },
      {"no table",        "dicotomi.txt", "",             2,
       "assembla --check: cannot read dicotomi.txt: the file does not exist (status 2)\n" },
      {"source refused",  "",             "vessanto.txt", 5,
       "assembla --check: cannot read vessanto.txt: access is denied, or it is not a regular "
       "file (status 5)\n"                                                                },
      {"table not ready", "",             "dicotomi.txt", 152,
       "assembla --check: cannot read dicotomi.txt: the drive is not ready (status 152)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::map<std::string, std::string> files = {
        {"vessanto.txt", textFile({sourceLine("", "NOPimp")})},
        {"dicotomi.txt", kSmallTable                         },
        {"listing.txt",  "an earlier listing"                },
    };
    files.erase(c.missing);
    MemoryHost drive;
    if (*c.failing != 0) drive.failOpen(c.failing, c.code);
    const Outcome outcome = checkOn(drive, files);
    EXPECT_EQ(outcome.status, c.code);
    EXPECT_EQ(outcome.errors, c.message);
    EXPECT_EQ(outcome.output, "");
    EXPECT_TRUE(outcome.untouched);
  }
}

TEST(Check, MemoryExhaustedForLabelsEndsWith203) {
  // Y and END share a bucket: END needs a chain node, which cannot be had.
  MemoryHost drive;
  drive.limitAllocations(0);
  const Outcome outcome = checkOn(
      drive,
      {
          {"vessanto.txt", textFile({sourceLine("Y", "NOPimp"), sourceLine("END", "NOPimp")})},
          {"dicotomi.txt", kSmallTable                                                       }
  });
  EXPECT_EQ(outcome.status, 203);
  EXPECT_EQ(outcome.errors, "assembla --check: no memory is left (status 203)\n");
}

TEST(Check, TouchesNoFileAndNoScreenAndSumsUpTheCode) {
  MemoryHost    drive;
  const Outcome outcome = checkOn(
      drive, {
                 {"vessanto.txt",
                  textFile({sourceLine("", "LDAimm", "A9"), sourceLine("", "STAass", "NOWHERE")})},
                 {"dicotomi.txt", shippedTable()                                                 },
                 {"listing.txt",  "kept"                                                         },
                 {"macchin.dat",  "kept too"                                                     }
  });
  EXPECT_EQ(outcome.status, 1);
  EXPECT_TRUE(outcome.untouched);
  std::string summary;
  const auto  findings = findingsOf(outcome.output, &summary);
  ASSERT_EQ(findings.size(), 1U);
  EXPECT_EQ(findings[0].tag, "unknown-operand");
  EXPECT_EQ(findings[0].line, 2);
  EXPECT_EQ(findings[0].column, 18);
  EXPECT_EQ(summary, "vessanto.txt: 1 error, 0 warnings; 5 bytes of code from $0500 to $0504");
}

TEST(Check, LinesAreCountedAsTheReaderEndsThem) {
  // CR alone and CR LF end a line once; CR CR LF is a line and an empty one; an LF alone is
  // part of its line, so an LF file is one line.
  const std::string source =
      "         XXXimp\r"
      "         XXXimp\r\n"
      "         XXXimp\r\r\n"
      "         NOPimp\n         XXXimp\n";
  const auto               findings = findingsOf(check(source).output);
  std::vector<std::string> seen;
  for (const Finding& f : findings) {
    if (f.severity != "note") {
      seen.push_back(std::to_string(f.line) + ":" + std::to_string(f.column) + " " + f.tag);
    }
  }
  // Line 4, empty, is blank columns: the table's row of blanks, no flag. The line feed that
  // moved line 5's fields comes before what it did.
  const std::vector<std::string> expected = {"1:10 unknown-opcode", "2:10 unknown-opcode",
                                             "3:10 unknown-opcode", "5:16 line-feed",
                                             "5:10 unknown-opcode"};
  EXPECT_EQ(seen, expected);
}

// ---- Against the run ----------------------------------------------------------------------

struct Ran {
  ErrorFlags  flags;
  std::string listing;
};

// A whole run, pass 1 on one source and pass 2 on another (its second open of the source
// finds that), so that a run tells what a part of the source sets in pass 2 with the symbol
// table of the whole; it must reach its summary.
Ran runOn(const std::string& pass1, const std::string& pass2) {
  MemoryHost drive;
  drive.putFile("vessanto.txt", pass1);
  drive.putFile("dicotomi.txt", shippedTable());
  drive.changeAtOpen("vessanto.txt", 2, pass2);
  setHost(drive);
  resetConsole(theConsole());
  Ran ran;
  {
    Run run(theConsole());
    try {
      runAssembler(run);
    } catch (const ProgramExit& stop) {
      ADD_FAILURE() << "the run stopped with " << stop.status;
    }
    ran.flags = run.flags;
  }
  ran.listing = drive.fileBytes("listing.txt");
  setHost(posixHost());
  return ran;
}

// The error tags, as --check names the flags.
std::set<std::string> tagsOf(const ErrorFlags& flags, bool withDuplicates = true) {
  std::set<std::string> tags;
  if (flags.duplicateLabel && withDuplicates) tags.insert("duplicate-label");
  if (flags.unknownOpcode) tags.insert("unknown-opcode");
  if (flags.unknownMode) tags.insert("unknown-mode");
  if (flags.unknownOperand) tags.insert("unknown-operand");
  if (flags.pageZeroMismatch) tags.insert("page-zero");
  if (flags.nonHexOperand) tags.insert("not-hex");
  return tags;
}

// Random sources: lines from pieces that mean something to the assembler, some of them
// mangled: a byte dropped, put in or changed (tabs, line feeds, CR, 1Ah among them), the line
// cut short; line ends CR LF, CR or LF.
std::string randomSource(std::mt19937& random, int lines) {
  static const std::vector<std::string> labels  = {"",    "",      "",   "A",    "LOOP", "Loop",
                                                   "Y",   "END",   "#K", "#END", "SRC",  "TEMP",
                                                   "L O", "CICLO", "X1", "Z"};
  static const std::vector<std::string> opcodes = {
      "LDAimm", "LDApa0", "LDAass", "STAabx", "BNErel", "NOPimp",   "ASLacc",  "JMPind",
      "LDXp0y", "LDA()y", "",       ";",      "*",      "LDAp0y",   "ldaimm",  "LDAIMM",
      "XYZimm", "EQU",    "STApa0", "BEQrel", "INCp0x", "LDAimmA9", " LDAimm", "STA(x)"};
  static const std::vector<std::string> operands = {
      "",      "A",  "LOOP", "Y",    "END", "#K",       "SRC",      "TEMP",     "CICLO", "Z",
      "A9",    "G1", "1G",   " 5",   "$10", "   $0300", "$10     ", "     $10", "FA",    "00",
      "70000", "-2", "loop", "L  O", "F6",  "02",       "7F",       "80"};
  static const std::string mangling = "\t\n\r\x1a #$9Aa;";
  auto                     pick     = [&](const std::vector<std::string>& from) {
    return from[std::uniform_int_distribution<size_t>(0, from.size() - 1)(random)];
  };
  auto chance = [&](int percent) {
    return std::uniform_int_distribution<int>(0, 99)(random) < percent;
  };
  std::string source;
  for (int i = 0; i < lines; ++i) {
    std::string line = sourceLine(pick(labels), pick(opcodes), pick(operands));
    if (chance(15)) {
      const size_t at = std::uniform_int_distribution<size_t>(0, line.size() - 1)(random);
      const char   byte =
          mangling[std::uniform_int_distribution<size_t>(0, mangling.size() - 1)(random)];
      switch (std::uniform_int_distribution<int>(0, 3)(random)) {
        case 0:
          line.erase(at, 1);
          break;
        case 1:
          line.insert(at, 1, byte);
          break;
        case 2:
          line[at] = byte;
          break;
        default:
          line.resize(at);
          break;
      }
    }
    source += line;
    source += chance(5) ? "\r" : chance(3) ? "\n" : "\r\n";
  }
  return source;
}

// The source lines as the run read them, each padded to 33 columns: the listing's first
// columns (a source line holds no CR, so CR LF ends each listing line).
std::vector<std::string> linesRead(const std::string& listing) {
  std::vector<std::string> lines;
  for (size_t at = 0; at < listing.size();) {
    const size_t end = listing.find("\r\n", at);
    lines.push_back(listing.substr(at, 33) + "\r\n");
    at = end + 2;
  }
  return lines;
}

TEST(CheckAgainstTheRun, EveryLineSetsTheFlagsThatCheckNamesForIt) {
  std::mt19937 random(12);
  for (int program = 0; program < 60; ++program) {
    const std::string source = randomSource(random, 36);
    SCOPED_TRACE("program " + std::to_string(program) + ": " + testing::PrintToString(source));
    const Outcome outcome = check(source);
    const Ran     whole   = runOn(source, source);
    const auto    lines   = linesRead(whole.listing);

    std::map<int, std::set<std::string>> named;  // --check's error tags, line by line
    for (const Finding& f : findingsOf(outcome.output)) {
      // A file without CR is one line to the run, which the error no-line-ends names and
      // which sets no flag; a shifted line is the unknown opcode and mode that it sets.
      if (f.severity != "error" || f.tag == "no-line-ends") continue;
      const std::set<std::string> tags =
          f.tag == "shifted" ? std::set<std::string>{"unknown-opcode", "unknown-mode"}
                             : std::set<std::string>{f.tag};
      for (const std::string& tag : tags) {
        EXPECT_TRUE(named[f.line].insert(tag).second) << "twice on line " << f.line;
      }
    }
    std::set<std::string> all;
    for (const auto& [line, tags] : named) all.insert(tags.begin(), tags.end());
    EXPECT_EQ(all, tagsOf(whole.flags));
    const bool oneLine = outcome.output.find("[no-line-ends]") != std::string::npos;
    EXPECT_EQ(outcome.status, all.empty() && !oneLine ? 0 : 1);

    std::string           prefix, pass1;
    std::set<std::string> sofar;
    for (int k = 1; k <= static_cast<int>(lines.size()); ++k) {
      SCOPED_TRACE("line " + std::to_string(k));
      const std::string&    line = lines[static_cast<size_t>(k) - 1];
      std::set<std::string> expected;
      // Pass 2 of line k alone, after pass 1 of the whole. Only a page-zero line with a blank
      // operand reads what the line before left; it is checked with the lines before it.
      const bool leansOnTheLineBefore =
          line.compare(12, 3, "pa0") * line.compare(12, 3, "(x)") * line.compare(12, 3, "()y") *
                  line.compare(12, 3, "p0x") * line.compare(12, 3, "p0y") ==
              0 &&
          line[17] == ' ';
      for (const std::string& tag : tagsOf(runOn(source, line).flags, false)) {
        if (!(leansOnTheLineBefore && tag == "page-zero")) expected.insert(tag);
      }
      // A duplicate: the label of an earlier line, in a run of those two lines.
      for (int j = 1; j < k; ++j) {
        if (runOn(lines[static_cast<size_t>(j) - 1] + line, "").flags.duplicateLabel) {
          expected.insert("duplicate-label");
        }
      }
      std::set<std::string> got = named[k];
      if (leansOnTheLineBefore) got.erase("page-zero");
      EXPECT_EQ(got, expected);
      // Lines 1 to k in pass 2: what a run sets is what --check named for them.
      prefix += line;
      sofar.insert(named[k].begin(), named[k].end());
      std::set<std::string> upToK = sofar;
      upToK.erase("duplicate-label");
      EXPECT_EQ(tagsOf(runOn(source, prefix).flags, false), upToK);
    }
  }
}

}  // namespace
