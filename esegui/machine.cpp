// The machine's start, its runs in pieces (so that Ctrl-C is heard) and its stops in words.
#include "machine.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "fatal.h"
#include "host.h"
#include "words.h"

void startSession(Session& session, const std::string& code) {
  session.cpu = Cpu{};
  load(session.cpu, kCodeStart, reinterpret_cast<const uint8_t*>(code.data()), code.size());
  session.cpu.r.pc = kCodeStart;
  session.codeSize = static_cast<uint32_t>(code.size());
  std::memcpy(session.atStart, session.cpu.memory, kMemoryBytes);
  session.stepped = false;
  session.ended   = false;
  session.stop    = Stop::limit;
}

RunRules sessionRules(const Session& session) {
  return {.stopAtBrk      = true,
          .stopAtFinalRts = true,
          .finalS         = Registers{}.s,
          .breakpoints    = session.breakpoints};
}

bool runSession(Session& session, uint64_t count, int untilAddress) {
  Cpu&           cpu   = session.cpu;
  const RunRules rules = sessionRules(session);
  // A line to run to is a breakpoint for this run only.
  const bool hadBreakpoint = untilAddress >= 0 && session.breakpoints[untilAddress] != 0;
  if (untilAddress >= 0) session.breakpoints[untilAddress] = 1;
  // In pieces, with the interrupt key heard between them; the last instruction stepped, so
  // that what it read and wrote can be shown.
  constexpr uint64_t kPiece = 1 << 20;
  Stop               stop   = Stop::limit;
  for (uint64_t done = 0; done < count;) {
    if (cpu.instructions >= session.limit) {
      stop = Stop::limit;
      break;
    }
    // A piece after the first starts afresh: its first instruction may be on a breakpoint.
    if (done > 0 && session.breakpoints[cpu.r.pc] != 0) {
      stop = Stop::breakpoint;
      break;
    }
    const uint64_t room  = session.limit - cpu.instructions;
    const uint64_t piece = std::min({count - done - 1, room - 1, kPiece});
    if (piece > 0) {
      // A piece that stops early is run again from its start to just before its last
      // instruction, which is then stepped: the machine has no input, so both runs agree.
      static Cpu     pieceStart;
      const uint64_t before = cpu.instructions;
      pieceStart            = cpu;
      stop                  = run(cpu, rules, piece);
      const uint64_t ran    = cpu.instructions - before;
      if (stop != Stop::limit && ran > 0) {
        cpu = pieceStart;
        run(cpu, rules, ran - 1);
        step(cpu, rules, session.last);
        session.stepped = true;
      } else if (ran > 0) {
        session.stepped = false;
      }
      done += ran;
    } else {
      stop = step(cpu, rules, session.last);
      if (session.last.cycles > 0) {
        session.stepped = true;
        ++done;
      }
    }
    if (host().interruptPending()) interruptStop();
    if (stop != Stop::limit) break;
  }
  if (untilAddress >= 0 && !hadBreakpoint) session.breakpoints[untilAddress] = 0;
  if (stop == Stop::breakpoint) return false;
  if (stop != Stop::limit || cpu.instructions >= session.limit) {
    session.stop  = stop;
    session.ended = true;
    return true;
  }
  return false;
}

std::string stopInWords(const Session& session) {
  const Cpu& cpu = session.cpu;
  char       text[96];
  switch (session.stop) {
    case Stop::brk:
      std::snprintf(text, sizeof text, "BRK at $%04X", cpu.r.pc);
      break;
    case Stop::finalRts:
      std::snprintf(text, sizeof text, "the final RTS at $%04X", cpu.r.pc);
      break;
    case Stop::undocumented:
      std::snprintf(text, sizeof text, "undocumented opcode $%02X at $%04X", cpu.memory[cpu.r.pc],
                    cpu.r.pc);
      break;
    case Stop::staysPut:
      std::snprintf(text, sizeof text, "$%04X, which jumps to itself", cpu.r.pc);
      break;
    default:
      std::snprintf(text, sizeof text, "the step limit");
      break;
  }
  return text;
}

int stopStatus(Stop stop) {
  switch (stop) {
    case Stop::brk:
    case Stop::finalRts:
    case Stop::staysPut:
      return kEndedStatus;
    case Stop::undocumented:
      return kUndocumentedStatus;
    default:
      return kLimitStatus;
  }
}

int lineOf(const Session& session, uint16_t address) {
  if (!session.sourceKnown) return -1;
  // The line whose code covers the address: the nearest start at or below it.
  for (int back = 0; back < 3 && address >= back; ++back) {
    const int line = session.map.lineAt[address - back];
    if (line >= 0 && session.map.lines[line].size > back) return line;
  }
  return -1;
}

int startOfInstructionAround(const Session& session, uint16_t address) {
  if (address == session.cpu.r.pc) return -1;
  int start = -1;
  if (session.sourceKnown) {
    if (const int line = lineOf(session, address); line >= 0)
      start = session.map.lines[line].address;
  } else if (const uint32_t end = kCodeStart + session.codeSize; address < end) {
    for (uint32_t at = kCodeStart; at <= address;
         at += decodedSize(session.cpu, static_cast<uint16_t>(at))) {
      start = static_cast<int>(at);
    }
  }
  return start == address ? -1 : start;
}
