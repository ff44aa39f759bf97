// The core beside cc65's sim65 on random sequences: registers, flags, memory and cycles.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>

#include "cpu.h"
#include "opcodes.h"
#include "sequences.h"

namespace {

constexpr int kSequences = 10000;
constexpr int kLength    = 24;

// sim65 (2.19) takes ROL abx, $3E, for an instruction of two bytes, and runs its operand's high
// byte as the next opcode: it never appears here, and the core's ROL abx is held to the chip's
// rules by the unit tests.
const std::vector<uint8_t> kLeftOut = {0x3E};

struct Outcome {
  bool                 ran            = false;  // the dump and the cycles came back
  int                  undocumentedAt = -1;     // where it stopped on an undocumented opcode
  std::vector<uint8_t> memory;                  // kDumped bytes from $0000
  uint64_t             cycles = 0;
  std::string          trouble;
  // Where sim65 is known not to be the NMOS chip, from the core's steps: the cycles its own
  // rule for a taken branch gives beside the chip's, and whether an instruction ran in decimal
  // mode.
  int64_t sim65BranchCycles = 0;
  bool    decimalMode       = false;
  bool    wrapsPastTheTop   = false;  // an indexed address past $FFFF
};

// The image in sim65's file: "sim65", version 2, the 6502, the C stack pointer at $FC, loaded at
// $0000, started at the entry.
Outcome runSim65(const std::string& program, const Image& image, const std::string& file) {
  Outcome out;
  {
    FILE*         f          = std::fopen(file.c_str(), "wb");
    const uint8_t header[12] = {'s',
                                'i',
                                'm',
                                '6',
                                '5',
                                2,
                                0,
                                0xFC,
                                0x00,
                                0x00,
                                static_cast<uint8_t>(image.entry),
                                static_cast<uint8_t>(image.entry >> 8)};
    std::fwrite(header, 1, sizeof header, f);
    std::fwrite(image.memory.data(), 1, image.memory.size(), f);
    std::fclose(f);
  }
  // A run astray may call write() again and again: what comes after the first dump and the
  // cycles is cut off, and sim65 ends at the closed pipe.
  // The shell's own words on a crash of sim65 go nowhere: the outcome tells it.
  const std::string command = "exec 2>/dev/null; " + program + " -c -x 1000000 " + file + " 2>" +
                              file + ".err | head -c " + std::to_string(kDumped + 32);
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) {
    out.trouble = "cannot start " + command;
    return out;
  }
  std::string output;
  char        chunk[65536];
  for (size_t got; (got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;) output.append(chunk, got);
  const int   status = pclose(pipe);
  std::string errors;
  if (FILE* f = std::fopen((file + ".err").c_str(), "rb")) {
    // Its first lines say enough: a run astray may write a warning at every instruction.
    errors.resize(std::fread(chunk, 1, 4096, f));
    std::memcpy(errors.data(), chunk, errors.size());
    std::fclose(f);
  }
  if (std::getenv("SEQUENCE") == nullptr) std::remove(file.c_str());
  std::remove((file + ".err").c_str());
  if (const size_t at = errors.find("Illegal opcode $"); at != std::string::npos) {
    const size_t address = errors.find("at address $", at);
    if (address != std::string::npos) {
      out.undocumentedAt =
          static_cast<int>(std::strtol(errors.c_str() + address + 12, nullptr, 16));
    }
  }
  // The dump, then "N cycles" and the end: anything else is a run that did not end as planned.
  const std::string tail   = output.size() >= kDumped ? output.substr(kDumped) : "";
  const size_t      digits = tail.find_first_not_of("0123456789");
  if (status != 0 || digits == 0 || digits == std::string::npos ||
      tail.substr(digits) != " cycles\n") {
    out.trouble = "sim65 status " + std::to_string(status) + ": " + errors.substr(0, 200);
    return out;
  }
  out.memory.assign(output.begin(), output.begin() + kDumped);
  out.cycles = std::strtoull(output.c_str() + kDumped, nullptr, 10);
  out.ran    = true;
  return out;
}

std::string hex(unsigned value, int digits) {
  char text[8];
  std::snprintf(text, sizeof text, "%0*X", digits, value);
  return text;
}

// The core from the same image, as sim65 starts it (the reset vector set), to the call of write.
Outcome runCore(const Image& image) {
  static thread_local Cpu cpu;
  cpu = Cpu{};
  load(cpu, 0, image.memory.data(), image.memory.size());
  // What sim65 holds past the image: $FF, and its reset vector.
  for (uint32_t at = kImageEnd; at < kMemoryBytes; ++at) cpu.memory[at] = 0xFF;
  cpu.memory[0xFFFC] = static_cast<uint8_t>(image.entry);
  cpu.memory[0xFFFD] = static_cast<uint8_t>(image.entry >> 8);
  cpu.r.pc           = image.entry;
  Outcome    out;
  Stop       stop = Stop::limit;
  StepRecord record;
  for (int n = 0; n < 100000 && stop == Stop::limit; ++n) {
    if (cpu.r.pc == kWriteCall) {
      stop = Stop::breakpoint;
      break;
    }
    const uint8_t  flags = cpu.r.p, x = cpu.r.x, y = cpu.r.y;
    const uint16_t operand =
        static_cast<uint16_t>(cpu.memory[static_cast<uint16_t>(cpu.r.pc + 1)] |
                              cpu.memory[static_cast<uint16_t>(cpu.r.pc + 2)] << 8);
    stop = step(cpu, RunRules{}, record);
    if (stop != Stop::limit) break;
    const Opcode& done = kOpcodes[record.opcode];
    if (std::getenv("SEQUENCE") != nullptr) {
      std::printf("%04X %s%s %02X %02X  %d  A=%02X X=%02X Y=%02X P=%02X\n", record.pc,
                  done.mnemonic, modeCode(done.mode).data(), cpu.memory[record.pc + 1],
                  cpu.memory[record.pc + 2], record.cycles, cpu.r.a, cpu.r.x, cpu.r.y, cpu.r.p);
    }
    if ((flags & flag::D) != 0) out.decimalMode = true;
    // sim65 does not wrap an indexed address past $FFFF round to $0000.
    const unsigned indexed = done.mode == Mode::abx   ? operand + x
                             : done.mode == Mode::aby ? operand + y
                             : done.mode == Mode::idy
                                 ? (record.read[0].value | record.read[1].value << 8) + y
                                 : 0;
    if (indexed > 0xFFFF) out.wrapsPastTheTop = true;
    // sim65 counts a taken branch's page crossing from the branch's own address, the chip
    // from the next instruction's.
    if (done.mode == Mode::rel && record.cycles > 2) {
      const uint16_t next = static_cast<uint16_t>(record.pc + 2), target = cpu.r.pc;
      out.sim65BranchCycles +=
          (((target ^ record.pc) & 0xFF00) != 0) - (((target ^ next) & 0xFF00) != 0);
    }
  }
  if (stop == Stop::undocumented) out.undocumentedAt = cpu.r.pc;
  if (stop != Stop::breakpoint) {
    out.trouble = "the core stopped at $" + hex(cpu.r.pc, 4) + " with stop " +
                  std::to_string(static_cast<int>(stop));
    return out;
  }
  out.memory.assign(cpu.memory, cpu.memory + kDumped);
  out.cycles = cpu.cycles;
  out.ran    = true;
  return out;
}

// The bytes the comparison leaves out: sim65's C stack pointer, which its write() has already
// moved on when it writes memory out, and the page's last bytes, where its calls live.
bool compared(uint32_t at) {
  return at != 0xFC && at != 0xFD && (at < 0xFFF0 || at >= 0xFFFC);
}

bool sameMemory(const Outcome& core, const Outcome& sim) {
  for (uint32_t at = 0; at < kDumped; ++at) {
    if (compared(at) && core.memory[at] != sim.memory[at]) return false;
  }
  return true;
}

std::string describe(const Image& image) {
  std::ostringstream text;
  text << "opcodes:";
  for (uint8_t opcode : image.opcodesUsed) {
    text << " " << kOpcodes[opcode].mnemonic << modeCode(kOpcodes[opcode].mode);
  }
  return text.str();
}

// The differences in words: the registers first, then the first few bytes of memory.
std::string differences(const Outcome& core, const Outcome& sim, int64_t cycleOffset) {
  std::ostringstream           text;
  static constexpr const char* kNames[] = {"A", "X", "Y", "P", "S"};
  for (int i = 0; i < 5; ++i) {
    if (core.memory[kResults + i] != sim.memory[kResults + i]) {
      text << kNames[i] << " core $" << hex(core.memory[kResults + i], 2) << " sim65 $"
           << hex(sim.memory[kResults + i], 2) << "; ";
    }
  }
  int shown = 0;
  for (uint32_t at = 0; at < kDumped && shown < 6; ++at) {
    if (at >= kResults && at < kResults + 5) continue;
    if (compared(at) && core.memory[at] != sim.memory[at]) {
      text << "$" << hex(at, 4) << " core $" << hex(core.memory[at], 2) << " sim65 $"
           << hex(sim.memory[at], 2) << "; ";
      ++shown;
    }
  }
  if (static_cast<int64_t>(sim.cycles - core.cycles) != cycleOffset + core.sim65BranchCycles) {
    text << "cycles core " << core.cycles << " sim65 " << sim.cycles - cycleOffset
         << " (sim65's branch rule: " << core.sim65BranchCycles << ")";
  }
  return text.str();
}

std::string sim65Program() {
  const char* named = std::getenv("SIM65");
  if (named != nullptr && *named != 0) return named;
  return std::system("command -v sim65 >/dev/null 2>&1") == 0 ? "sim65" : "";
}

TEST(AgainstSim65, RandomSequencesAgreeOnRegistersFlagsMemoryAndCycles) {
  const std::string sim65 = sim65Program();
  if (sim65.empty()) GTEST_SKIP() << "sim65 (Debian's cc65) is not installed: scripts/setup.sh";

  // The cycles sim65 counts past the core's stop (the call of write, the exit's LDA), from a
  // sequence of no instructions.
  const std::string dir = testing::TempDir();
  std::mt19937      calibration(1);
  const Image       empty    = makeImage(calibration, 0, kLeftOut);
  const Outcome     emptySim = runSim65(sim65, empty,
                                        dir + "sim65-" + std::to_string(getpid()) + "-empty.bin"),
                emptyCore    = runCore(empty);
  ASSERT_TRUE(emptySim.ran) << emptySim.trouble;
  ASSERT_TRUE(emptyCore.ran) << emptyCore.trouble;
  ASSERT_TRUE(sameMemory(emptyCore, emptySim)) << differences(emptyCore, emptySim, 0);
  const int64_t offset = static_cast<int64_t>(emptySim.cycles - emptyCore.cycles);

  // SEQUENCE=n compares that one alone and keeps its image (a failure's report names n).
  const char*      only = std::getenv("SEQUENCE");
  std::atomic<int> next{only != nullptr ? std::atoi(only) : 0}, sequencesCompared{0}, astray{0},
      decimalLeftOut{0}, stoppedTogether{0}, wrapsLeftOut{0};
  std::atomic<long>        instructions{0};
  std::mutex               failures;
  std::vector<std::string> reports;
  int                      usedCount[256] = {};
  auto                     worker         = [&](int id) {
    for (int n; (n = next++) < kSequences;) {
      if (only != nullptr && n != std::atoi(only)) break;
      std::mt19937  random(1000 + n);
      const Image   image = makeImage(random, kLength, kLeftOut);
      const Outcome core  = runCore(image);
      const Outcome sim =
          runSim65(sim65, image,
                                               dir + "sim65-" + std::to_string(getpid()) + "-" + std::to_string(id) + ".bin");
      if (only != nullptr)
        std::printf("core: %s\nsim65: %s\n", core.trouble.c_str(), sim.trouble.c_str());
      if (!core.ran || !sim.ran) {
        // A store through a random pointer into the code, or into a return address on the
        // stack, may send both astray: to the same undocumented opcode, they still agree.
        if (core.undocumentedAt >= 0 && core.undocumentedAt == sim.undocumentedAt) {
          ++stoppedTogether;
          continue;
        }
        ++astray;
        continue;
      }
      // sim65's decimal mode is not the NMOS chip's: its SBC sets C inverted and differs in the
      // digits and in N, V and Z, and a few sequences of ADC and shifts part from the chip too.
      // The decimal test holds the core to the chip's rules for every pair instead.
      if (core.decimalMode) {
        ++decimalLeftOut;
        continue;
      }
      if (core.wrapsPastTheTop) {
        ++wrapsLeftOut;
        continue;
      }
      ++sequencesCompared;
      instructions += static_cast<long>(image.opcodesUsed.size());
      const std::lock_guard<std::mutex> lock(failures);
      for (uint8_t opcode : image.opcodesUsed) ++usedCount[opcode];
      if (!sameMemory(core, sim) ||
          static_cast<int64_t>(sim.cycles - core.cycles) != offset + core.sim65BranchCycles) {
        reports.push_back("sequence " + std::to_string(n) + ": " + differences(core, sim, offset) +
                                                      "\n  " + describe(image));
      }
    }
  };
  std::vector<std::thread> threads;
  for (int id = 0; id < 4; ++id) threads.emplace_back(worker, id);
  for (std::thread& t : threads) t.join();

  for (size_t i = 0; i < reports.size() && i < 10; ++i) ADD_FAILURE() << reports[i];
  EXPECT_TRUE(reports.empty()) << reports.size() << " sequences differ";
  EXPECT_LT(astray.load(), kSequences / 50) << "too many sequences went astray";
  for (int opcode = 0; opcode < 256; ++opcode) {
    // SED puts every sequence it is in into decimal mode, which is left out.
    if (documented(static_cast<uint8_t>(opcode)) && opcode != 0xF8 &&
        std::find(kLeftOut.begin(), kLeftOut.end(), opcode) == kLeftOut.end()) {
      EXPECT_GT(usedCount[opcode], 0) << kOpcodes[opcode].mnemonic << " never ran";
    }
  }
  std::printf(
      "compared %d sequences (%ld instructions) with sim65; %d stopped together on the "
      "same undocumented opcode; left out: %d in decimal mode, %d with an address past $FFFF; "
      "%d went astray\n",
      sequencesCompared.load(), instructions.load(), stoppedTogether.load(), decimalLeftOut.load(),
      wrapsLeftOut.load(), astray.load());
}

}  // namespace
