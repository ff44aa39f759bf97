// esegui's machine: the code loaded at $0500, the start state, the stops and their statuses.
#pragma once

#include <cstdint>
#include <string>

#include "cpu.h"
#include "source_map.h"

inline constexpr uint16_t kCodeStart = 0x0500;
// The instructions a program may run in all before it is stopped.
inline constexpr uint64_t kStepLimit = 10'000'000;

// The statuses of esegui's ends; a file that cannot be read ends with its failure's code.
inline constexpr int kEndedStatus        = 0;  // BRK or the final RTS
inline constexpr int kBadInputStatus     = 1;
inline constexpr int kUndocumentedStatus = 6;
inline constexpr int kLimitStatus        = 7;

struct Session {
  Cpu        cpu;
  uint8_t    atStart[kMemoryBytes];  // memory as loaded, to tell what changed
  uint8_t    breakpoints[kMemoryBytes] = {};
  uint32_t   codeSize                  = 0;  // bytes loaded at $0500
  SourceMap  map;
  bool       sourceKnown = false;
  StepRecord last;
  bool       stepped = false;  // last holds an instruction
  Stop       stop    = Stop::limit;
  bool       ended   = false;  // stop is the program's end
  uint64_t   limit   = kStepLimit;
  uint16_t   view    = 0x0000;  // the memory view's first address
};

// The code at $0500, the registers as after a reset (A, X, Y 0, S $FD, P $34), PC $0500:
// as if a JSR had called it, so that an RTS with nothing pushed ends it.
void startSession(Session& session, const std::string& code);
// esegui's stops: BRK, the final RTS, the breakpoints.
RunRules sessionRules(const Session& session);
// Runs up to count instructions, not past the step limit, or to untilAddress (-1: none) or a
// breakpoint; true when the program has ended there (session.stop says how). Ctrl-C stops it.
bool runSession(Session& session, uint64_t count, int untilAddress = -1);

// "BRK at $0512", "undocumented opcode $02 at $0507", ...
std::string stopInWords(const Session& session);
int         stopStatus(Stop stop);
// The line of the source that holds address, or -1.
int lineOf(const Session& session, uint16_t address);
// Where the instruction starts when address is one of its later bytes, the code laid out as
// the code window shows it (by the source's lines, or decoded from $0500); -1 when an
// instruction starts there, the PC stands there, or the address is outside the code.
int startOfInstructionAround(const Session& session, uint16_t address);
