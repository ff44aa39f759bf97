// The options' runs: every instruction or only the end written out, and a raw image's run.
#include "options.h"

#include <algorithm>
#include <cstdio>

#include "host.h"
#include "opcodes.h"
#include "words.h"

namespace {

// Output gathered and handed to the host in large pieces; a failed write ends with status 1.
struct Output {
  std::string pending;
  bool        failed = false;
  void        line(const std::string& text) {
           pending += text;
           pending += '\n';
           // The test follows the append, so a piece may exceed 65536 bytes by part of a line, and
           // lines are never split between pieces.
           if (pending.size() >= 1 << 16) flush();
  }
  // After a failed write nothing more is sent, but the text is still dropped, so a long trace does
  // not pile up in memory.
  void flush() {
    if (!failed && !pending.empty() && !host().writeOutput(pending.data(), pending.size())) {
      failed = true;
    }
    pending.clear();
  }
  // Has to be the last call: no destructor flushes, and what is still pending would be lost. A
  // failed write replaces the program's own status with 1.
  int end(int status) {
    flush();
    if (failed) {
      static constexpr char kLine[] = "esegui: cannot write standard output\n";
      host().writeError(kLine, sizeof kLine - 1);
      return 1;
    }
    return status;
  }
};

std::string registers(const Registers& r) {
  return "A=" + hex2(r.a) + " X=" + hex2(r.x) + " Y=" + hex2(r.y) + " S=" + hex2(r.s) +
         " P=" + bits8(r.p) + " " + flagLetters(r.p);
}

std::string stopLine(const Session& session) {
  return "stop: " + stopInWords(session) + " after " +
         counted(session.cpu.instructions, "instruction") + " and " +
         counted(session.cpu.cycles, "cycle");
}

}  // namespace

int writeTrace(Session& session) {
  Output out;
  out.line("addr  bytes     instruction   after: registers and flags NV-BDIZC       cycles");
  const RunRules rules = sessionRules(session);
  StepRecord     record;
  for (;;) {
    if (session.cpu.instructions >= session.limit) {
      session.stop = Stop::limit;
      break;
    }
    // The address, bytes and instruction are taken before the step, which moves PC and may
    // overwrite the code itself.
    const uint16_t at   = session.cpu.r.pc;
    std::string    text = hex4(at) + "  " + instructionBytes(session.cpu, at);
    // Four digits, two spaces, eight columns of bytes and a gap of two make 16; the instruction
    // then has 14 columns, up to 30, to match the heading.
    text.resize(16, ' ');
    text += instructionText(session.cpu, at);
    text.resize(30, ' ');
    const Stop stop = step(session.cpu, rules, record);
    // A step that reports a stop gets no trace line: the text built so far is dropped and the stop
    // line speaks for it.
    if (stop != Stop::limit) {
      session.stop = stop;
      break;
    }
    text += registers(session.cpu.r) + "  " + std::to_string(record.cycles);
    // Line indexes count from 0, the lines shown from 1.
    if (const int line = lineOf(session, at); line >= 0)
      text += "  line " + std::to_string(line + 1);
    out.line(text);
  }
  session.ended = true;
  out.line(stopLine(session));
  return out.end(stopStatus(session.stop));
}

int writeEnd(Session& session) {
  Output         out;
  const RunRules rules = sessionRules(session);
  for (;;) {
    // The subtraction is unsigned, so the loop relies on run executing no more than room
    // instructions.
    const uint64_t room = session.limit - session.cpu.instructions;
    if (room == 0) {
      session.stop = Stop::limit;
      break;
    }
    const Stop stop = run(session.cpu, rules, room);
    if (stop != Stop::limit) {
      session.stop = stop;
      break;
    }
  }
  session.ended = true;
  out.line(stopLine(session));
  out.line(registers(session.cpu.r) + " PC=" + hex4(session.cpu.r.pc));
  out.line("changed memory:");
  int changed = 0;
  // A 16-bit counter would wrap to 0 after $FFFF and the loop would not end.
  for (uint32_t at = 0; at < kMemoryBytes; ++at) {
    // Only start and end are compared: a byte changed and later restored is not listed.
    if (session.cpu.memory[at] != session.atStart[at]) {
      out.line(hex4(at) + " " + hex2(session.atStart[at]) + " -> " + hex2(session.cpu.memory[at]));
      ++changed;
    }
  }
  if (changed == 0) out.line("none");
  return out.end(stopStatus(session.stop));
}

int runRawImage(const std::string& image, uint16_t load, uint16_t start) {
  static Cpu cpu;
  ::load(cpu, load, reinterpret_cast<const uint8_t*>(image.data()), image.size());
  cpu.r.pc = start;
  // Conformance suites trap a failure or their end in a jump or branch to itself; their BRK and
  // RTS run as the chip runs them. A BRK into zeroed memory stays put there too.
  const RunRules     rules{.stopWhenStaysPut = true};
  constexpr uint64_t kRawLimit = 4'000'000'000;
  Stop               stop      = Stop::limit;
  while (cpu.instructions < kRawLimit) {
    // The last piece is cut to what is left: 238 pieces of 16777216 leave 7022592 instructions to
    // reach the limit.
    stop = run(cpu, rules, std::min<uint64_t>(kRawLimit - cpu.instructions, 1 << 24));
    if (stop != Stop::limit) break;
  }
  Output      out;
  std::string where;
  switch (stop) {
    case Stop::staysPut:
      where = "stays on $" + hex4(cpu.r.pc) + " (" + instructionText(cpu, cpu.r.pc) + ")";
      break;
    case Stop::undocumented:
      where = "undocumented opcode $" + hex2(cpu.memory[cpu.r.pc]) + " at $" + hex4(cpu.r.pc);
      break;
    default:
      where = "the limit of " + std::to_string(kRawLimit) + " instructions at $" + hex4(cpu.r.pc);
      break;
  }
  out.line("stop: " + where + " after " + counted(cpu.instructions, "instruction") + " and " +
           counted(cpu.cycles, "cycle"));
  out.line(registers(cpu.r));
  // Staying put gives status 0 whether the suite trapped its success or a failure; the address in
  // the stop line tells them apart.
  return out.end(stopStatus(stop));
}
