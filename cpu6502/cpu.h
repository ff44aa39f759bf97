// The NMOS 6502: its registers, 64 KiB of memory, an instruction at a time or a run to a stop.
#pragma once

#include <cstddef>
#include <cstdint>

// The flag bits of P, NV-BDIZC; bits 5 and 4 read as 1, as PHP and BRK push them.
namespace flag {
inline constexpr uint8_t N = 0x80, V = 0x40, unused = 0x20, B = 0x10, D = 0x08, I = 0x04, Z = 0x02,
                         C = 0x01;
}

struct Registers {
  uint8_t  a = 0, x = 0, y = 0;
  uint8_t  s  = 0xFD;                              // the stack page's next free byte
  uint8_t  p  = flag::unused | flag::B | flag::I;  // as after a reset
  uint16_t pc = 0;
};

inline constexpr size_t kMemoryBytes = 65536;

struct Cpu {
  Registers r;
  uint64_t  instructions = 0, cycles = 0;  // counted since the start
  uint8_t   memory[kMemoryBytes] = {};
};

// A byte of memory read or written by an instruction's data (not its own bytes).
struct Access {
  uint16_t address;
  uint8_t  value;
};

// What one instruction did; a write's value is the one it left.
struct StepRecord {
  uint16_t pc     = 0;  // where it stood
  uint8_t  opcode = 0, cycles = 0;
  uint8_t  reads = 0, writes = 0;
  Access   read[4], written[4];
};

// Why a run returned.
enum class Stop : uint8_t {
  limit,         // it ran the instructions it was given
  brk,           // the next instruction is a BRK
  finalRts,      // the next instruction is an RTS with nothing pushed above the start
  undocumented,  // the next opcode is not a documented one: nothing done
  breakpoint,    // the next instruction is on a breakpoint (never the run's first)
  staysPut,      // the last instruction was a jump, branch, JSR or BRK to itself
};

// Which stops a run makes besides the limit and an undocumented opcode; none by default, so
// that BRK and RTS execute as the chip does them.
struct RunRules {
  bool           stopAtBrk        = false;
  bool           stopAtFinalRts   = false;
  uint8_t        finalS           = 0xFD;  // an RTS with S at or above it is the final one
  bool           stopWhenStaysPut = false;
  const uint8_t* breakpoints      = nullptr;  // kMemoryBytes flags, nonzero: a breakpoint
};

// Copies count bytes to address on; the caller keeps them inside the 64 KiB.
void load(Cpu& cpu, uint16_t address, const uint8_t* bytes, size_t count);
// Runs at most limit instructions, stopping before one that the rules name.
Stop run(Cpu& cpu, const RunRules& rules, uint64_t limit);
// One instruction at most, telling what it did; record.cycles is 0 when none ran.
Stop step(Cpu& cpu, const RunRules& rules, StepRecord& record);
