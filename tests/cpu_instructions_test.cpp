// The core's instructions: cycles with their extras, the opcode table, the classic corners.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <initializer_list>
#include <set>
#include <string>

#include "cpu.h"
#include "opcodes.h"

namespace {

// A fresh machine with code at $0200 and the registers given.
Cpu& machine(std::initializer_list<uint8_t> code, uint8_t x = 0, uint8_t y = 0) {
  // The machine is static, so the returned reference outlives the call, but each call hands back
  // this same object. A reference from an earlier call then shows the new machine, so finish with
  // one before asking for the next.
  static Cpu cpu;
  // Clears what the previous case left in memory, the registers and the counters. The checks on
  // cpu.cycles and cpu.instructions count from here.
  cpu         = Cpu{};
  cpu.r.pc    = 0x0200;
  cpu.r.x     = x;
  cpu.r.y     = y;
  uint16_t at = 0x0200;
  for (uint8_t byte : code) cpu.memory[at++] = byte;
  return cpu;
}

// Each row executes one instruction on a fresh machine. Indexed reads pay one cycle more when the
// index carries into the high byte, as $02FF + 1 = $0300 does; stores and read-modify-write
// instructions cost the same either way. A taken branch adds one, and another when its target is
// on a different page from the next instruction: $0202 - 128 = $0182 gives 2 + 1 + 1 = 4.
TEST(CpuCycles, ExtrasForPageCrossingsAndTakenBranches) {
  struct Case {
    const char*                    what;
    // An initializer_list only points at its bytes. They live as long as kCases because the rows
    // are built in place, so don't keep a copy of a row beyond the array.
    std::initializer_list<uint8_t> code;
    uint8_t                        x, y, zeroFlag;
    int                            cycles;
  };
  // A pointer at $10 to $02FF and one at $20 to $0280 serve the ()y cases.
  // clang-format off
  const Case kCases[] = {
    {"LDA abx, same page",     {0xBD, 0x00, 0x03}, 0x01, 0, 0, 4},
    {"LDA abx, next page",     {0xBD, 0xFF, 0x02}, 0x01, 0, 0, 5},
    {"LDA aby, next page",     {0xB9, 0xFF, 0x02}, 0, 0x01, 0, 5},
    {"LDX aby, next page",     {0xBE, 0x80, 0x02}, 0, 0x80, 0, 5},
    {"LDY abx, next page",     {0xBC, 0x80, 0x02}, 0x80, 0, 0, 5},
    {"EOR abx, wraps to $0000",{0x5D, 0xFF, 0xFF}, 0x01, 0, 0, 5},
    {"LDA ()y, same page",     {0xB1, 0x20},       0, 0x10, 0, 5},
    {"LDA ()y, next page",     {0xB1, 0x10},       0, 0x01, 0, 6},
    {"CMP ()y, next page",     {0xD1, 0x10},       0, 0x01, 0, 6},
    {"STA abx, same page",     {0x9D, 0x00, 0x03}, 0x01, 0, 0, 5},
    {"STA abx, next page",     {0x9D, 0xFF, 0x02}, 0x01, 0, 0, 5},
    {"STA ()y, next page",     {0x91, 0x10},       0, 0x01, 0, 6},
    {"STA ()y, same page",     {0x91, 0x20},       0, 0x01, 0, 6},
    {"ASL abx, next page",     {0x1E, 0xFF, 0x02}, 0x01, 0, 0, 7},
    {"INC abx, same page",     {0xFE, 0x00, 0x03}, 0x01, 0, 0, 7},
    {"LDA p0x wraps, no extra",{0xB5, 0xFF},       0x02, 0, 0, 4},
    {"LDA (x)",                {0xA1, 0x0F},       0x01, 0, 0, 6},
    {"BNE not taken",          {0xD0, 0x10},       0, 0, 1, 2},
    {"BNE taken, same page",   {0xD0, 0x10},       0, 0, 0, 3},
    {"BNE taken, page before", {0xD0, 0x80},       0, 0, 0, 4},
    {"BEQ taken, to itself",   {0xF0, 0xFE},       0, 0, 1, 3},
    {"JMP ind",                {0x6C, 0x10, 0x00}, 0, 0, 0, 5},
    {"JSR",                    {0x20, 0x00, 0x03}, 0, 0, 0, 6},
    {"BRK",                    {0x00},             0, 0, 0, 7},
    {"PHA",                    {0x48},             0, 0, 0, 3},
    {"PLP",                    {0x28},             0, 0, 0, 4},
    {"ROR acc",                {0x6A},             0, 0, 0, 2},
  };
  // clang-format on
  for (const Case& c : kCases) {
    Cpu& cpu         = machine(c.code, c.x, c.y);
    // These bytes are written after machine(), which would wipe them. JMP ind and LDA (x) use the
    // pointer at $10 too, the latter through $0F + 1.
    cpu.memory[0x10] = 0xFF;
    cpu.memory[0x11] = 0x02;
    cpu.memory[0x20] = 0x80;
    cpu.memory[0x21] = 0x02;
    // Only Z is forced, since the branch rows depend on it: BNE is taken with Z clear, BEQ with Z
    // set.
    cpu.r.p          = c.zeroFlag ? (cpu.r.p | flag::Z) : (cpu.r.p & ~flag::Z);
    StepRecord record;
    // Stop::limit is the ordinary answer of a step that met no reason to stop.
    EXPECT_EQ(step(cpu, RunRules{}, record), Stop::limit) << c.what;
    EXPECT_EQ(record.cycles, c.cycles) << c.what;
    // The running total equals the single step's cost only because the machine started from zero.
    EXPECT_EQ(cpu.cycles, uint64_t(c.cycles)) << c.what;
  }
}

// The shipped table and the core agree on every byte: mnemonic (BGE and BLT are other names of
// BCS and BCC), mode, and that the 151 it names are all the documented ones.
TEST(CpuOpcodes, AgreeWithTheShippedTable) {
  // In binary mode a carriage return may stay at a line's end; it does no harm, as only the first
  // 16 columns are read.
  std::ifstream table(SHIPPED_TABLE, std::ios::binary);
  ASSERT_TRUE(table) << SHIPPED_TABLE;
  std::string   line;
  std::set<int> named;
  while (std::getline(table, line)) {
    // Rows hold the mnemonic in columns 0-2, the mode code in 3-5 and the opcode as eight binary
    // digits in 8-15, so 10101001 is $A9. Shorter lines and those not starting with a capital are
    // skipped. A long line of prose that starts with a capital would reach stoi and throw.
    if (line.size() < 16 || line[0] < 'A' || line[0] > 'Z') continue;
    const int   byte     = std::stoi(line.substr(8, 8), nullptr, 2);
    std::string mnemonic = line.substr(0, 3);
    if (mnemonic == "BGE") mnemonic = "BCS";
    if (mnemonic == "BLT") mnemonic = "BCC";
    const Opcode& entry = kOpcodes[byte];
    EXPECT_EQ(mnemonic, entry.mnemonic) << line;
    EXPECT_EQ(line.substr(3, 3), modeCode(entry.mode)) << line;
    // A set, because two names of one branch, such as BGE and BCS, give the same byte twice.
    named.insert(byte);
  }
  int documentedCount = 0;
  // The loop above checks the table's rows against the core; this one goes the other way and finds
  // documented opcodes that have no row.
  for (int byte = 0; byte < 256; ++byte) {
    if (!documented(static_cast<uint8_t>(byte))) continue;
    ++documentedCount;
    EXPECT_TRUE(named.count(byte)) << "opcode " << byte << " missing from the shipped table";
  }
  EXPECT_EQ(documentedCount, 151);
}

// JMP ($02FF) reads its low byte $34 from $02FF and its high byte from $0200, not $0300. That byte
// is the opcode $6C, hence $6C34; crossing the page would give $9934.
TEST(CpuCorners, IndirectJumpTakesItsHighByteFromTheSamePage) {
  Cpu& cpu           = machine({0x6C, 0xFF, 0x02});
  cpu.memory[0x02FF] = 0x34;
  cpu.memory[0x0300] = 0x99;  // not this one
  cpu.memory[0x0200] = 0x6C;  // the page's first byte: the opcode itself
  run(cpu, RunRules{}, 1);
  EXPECT_EQ(cpu.r.pc, 0x6C34);
}

// BRK at $0200 pushes $0202, high byte first, then the status, taking S from $FD to $FA. RTI pulls
// all three and resumes at $0202 exactly, without the added one of an RTS.
TEST(CpuCorners, BrkPushesPastItsPaddingAndRtiReturns) {
  Cpu& cpu           = machine({0x00, 0xEA, 0xE8});
  cpu.memory[0xFFFE] = 0x00;
  cpu.memory[0xFFFF] = 0x04;
  cpu.memory[0x0400] = 0x40;  // RTI
  cpu.r.p            = flag::unused | flag::B | flag::C;
  StepRecord record;
  step(cpu, RunRules{}, record);
  EXPECT_EQ(cpu.r.pc, 0x0400);
  EXPECT_EQ(cpu.r.s, 0xFA);
  EXPECT_TRUE(cpu.r.p & flag::I);
  // ASSERT rather than EXPECT, since the entries indexed below mean something only if there are
  // three writes.
  ASSERT_EQ(record.writes, 3);
  EXPECT_EQ(record.written[0].address, 0x01FD);
  EXPECT_EQ(record.written[0].value, 0x02);
  EXPECT_EQ(record.written[1].value, 0x02);  // $0202: the padding byte skipped
  // The pushed status has no I: BRK sets that flag after the push, which is why RTI clears it
  // again below.
  EXPECT_EQ(record.written[2].value, flag::unused | flag::B | flag::C);
  // Only the two vector bytes count as reads; fetching the opcode is not recorded.
  ASSERT_EQ(record.reads, 2);
  EXPECT_EQ(record.read[0].address, 0xFFFE);
  step(cpu, RunRules{}, record);
  EXPECT_EQ(cpu.r.pc, 0x0202);
  EXPECT_EQ(cpu.r.s, 0xFD);
  EXPECT_FALSE(cpu.r.p & flag::I);
}

// With S at $00, PHA writes $0100 and S drops to $FF. PLA raises S to $00 first and reads the same
// byte back.
TEST(CpuCorners, StackWrapsInsideItsPage) {
  Cpu& cpu = machine({0xA2, 0x00, 0x9A, 0x48, 0x68});  // LDX #0, TXS, PHA, PLA
  cpu.r.a  = 0x5A;
  run(cpu, RunRules{}, 3);
  EXPECT_EQ(cpu.memory[0x0100], 0x5A);
  EXPECT_EQ(cpu.r.s, 0xFF);
  // Clears A so that the value checked below can only come from the stack.
  cpu.r.a = 0;
  run(cpu, RunRules{}, 1);
  EXPECT_EQ(cpu.r.a, 0x5A);
  EXPECT_EQ(cpu.r.s, 0x00);
}

// Both instructions use the pointer at $FF, the first by way of $FE + 1. Its high byte comes from
// $0000 instead of $0100, so it points to $0300; the second then adds Y and reads $0302.
TEST(CpuCorners, ZeroPagePointersAndIndexesWrapInPageZero) {
  Cpu& cpu           = machine({0xA1, 0xFE, 0xB1, 0xFF}, 0x01);  // LDA ($FE,X) then LDA ($FF),Y
  cpu.memory[0x00FF] = 0x00;
  cpu.memory[0x0000] = 0x03;
  cpu.memory[0x0300] = 0x77;
  cpu.memory[0x0302] = 0x88;
  cpu.r.y            = 2;
  run(cpu, RunRules{}, 1);
  EXPECT_EQ(cpu.r.a, 0x77);
  run(cpu, RunRules{}, 1);
  EXPECT_EQ(cpu.r.a, 0x88);
}

TEST(CpuCorners, FlagsOfCompareBitAndShifts) {
  struct Case {
    const char*                    what;
    std::initializer_list<uint8_t> code;
    uint8_t                        a, p, wantA, wantP;
  };
  // Bits that are set in each row before and after. The whole status is compared, so a flag
  // changed by mistake fails the row as well.
  constexpr uint8_t U = flag::unused | flag::B;
  // $0300 holds $C0 for BIT.
  // clang-format off
  const Case kCases[] = {
    {"CMP equal",        {0xC9, 0x40},       0x40, U,           0x40, U | flag::Z | flag::C},
    {"CMP less",         {0xC9, 0x41},       0x40, U,           0x40, U | flag::N},
    {"CMP more, N from the difference", {0xC9, 0x01}, 0x90, U,  0x90, U | flag::N | flag::C},
    {"BIT takes N and V from memory",   {0x2C, 0x00, 0x03}, 0x01, U, 0x01, U | flag::N | flag::V | flag::Z},
    {"ROR through carry",{0x6A},             0x01, U | flag::C, 0x80, U | flag::N | flag::C},
    {"ASL to zero",      {0x0A},             0x80, U,           0x00, U | flag::Z | flag::C},
    {"ADC overflow",     {0x69, 0x50},       0x50, U,           0xA0, U | flag::N | flag::V},
    {"SBC borrow",       {0xE9, 0x01},       0x00, U | flag::C, 0xFF, U | flag::N},
    {"SBC overflow",     {0xE9, 0x01},       0x80, U | flag::C, 0x7F, U | flag::V | flag::C},
    {"PLP keeps B and bit 5", {0x28},        0x00, U,           0x00, U},
  };
  // clang-format on
  for (const Case& c : kCases) {
    Cpu& cpu           = machine(c.code);
    cpu.memory[0x0300] = 0xC0;
    cpu.r.a            = c.a;
    cpu.r.p            = c.p;
    cpu.r.s            = 0xFE;  // PLP pulls $01FF, which holds 0
    run(cpu, RunRules{}, 1);
    // For example, $50 + $50 = $A0 is 160, beyond the signed 127, so V and N are set but not C.
    // $80 - $01 = $7F sets V and keeps C, as nothing was borrowed.
    EXPECT_EQ(cpu.r.a, c.wantA) << c.what;
    EXPECT_EQ(cpu.r.p, c.wantP) << c.what;
  }
}

// A NOP comes first, so the stop falls at $0201 with one instruction counted. The jump to itself
// counts two, because it has to run once before it is seen to stay put.
TEST(CpuStops, EachStopLeavesTheMachineBeforeItsInstruction) {
  struct Case {
    const char*                    what;
    std::initializer_list<uint8_t> code;
    RunRules                       rules;
    Stop                           want;
    uint16_t                       pc;
    uint64_t                       instructions;
  };
  // One byte per address, nonzero for a breakpoint. Static storage starts zeroed, so only the
  // address set below stops a run.
  static uint8_t breakpoints[kMemoryBytes];
  breakpoints[0x0201] = 1;
  // clang-format off
  const Case kCases[] = {
    {"BRK",           {0xEA, 0x00},             {.stopAtBrk = true},       Stop::brk,          0x0201, 1},
    {"final RTS",     {0xEA, 0x60},             {.stopAtFinalRts = true},  Stop::finalRts,     0x0201, 1},
    {"undocumented",  {0xEA, 0x02},             {},                        Stop::undocumented, 0x0201, 1},
    {"stays put",     {0xEA, 0x4C, 0x01, 0x02}, {.stopWhenStaysPut = true},Stop::staysPut,     0x0201, 2},
    {"breakpoint",    {0xEA, 0xEA, 0xEA},       {.breakpoints = breakpoints}, Stop::breakpoint, 0x0201, 1},
    {"limit",         {0xEA, 0xEA, 0xEA},       {},                        Stop::limit,        0x0203, 3},
  };
  // clang-format on
  for (const Case& c : kCases) {
    Cpu& cpu = machine(c.code);
    EXPECT_EQ(run(cpu, c.rules, 3), c.want) << c.what;
    EXPECT_EQ(cpu.r.pc, c.pc) << c.what;
    EXPECT_EQ(cpu.instructions, c.instructions) << c.what;
  }
  // A JSR or a BRK that comes back to itself stays on one instruction as a jump to itself does,
  // as zeroed memory does: a BRK at $0000 whose vector is $0000.
  struct Loop {
    const char*                    what;
    std::initializer_list<uint8_t> code;
    uint16_t                       vector;
    bool                           staysPut;
  };
  // The last row returns to the NOP at $0200, so it alternates between two instructions and runs
  // to the limit of 3. The others land on their own address and stop after 2.
  const Loop kLoops[] = {
      {"JSR to itself",      {0xEA, 0x20, 0x01, 0x02}, 0x0000, true },
      {"BRK through itself", {0xEA, 0x00},             0x0201, true },
      {"BRK elsewhere",      {0xEA, 0x00},             0x0200, false},
  };
  for (const Loop& c : kLoops) {
    Cpu& cpu           = machine(c.code);
    // The vector is stored low byte first. The JSR row never uses it.
    cpu.memory[0xFFFE] = static_cast<uint8_t>(c.vector);
    cpu.memory[0xFFFF] = static_cast<uint8_t>(c.vector >> 8);
    EXPECT_EQ(run(cpu, {.stopWhenStaysPut = true}, 3), c.staysPut ? Stop::staysPut : Stop::limit)
        << c.what;
    EXPECT_EQ(cpu.instructions, c.staysPut ? 2u : 3u) << c.what;
  }
  // An RTS that returns from a JSR made by the program is not the final one.
  Cpu& cpu = machine({0x20, 0x04, 0x02, 0x00, 0x60});
  // The JSR pushes its return address and the RTS at $0204 comes back to $0203, where the BRK ends
  // the run. Both stops are on, so taking that RTS for the final one would give Stop::finalRts.
  EXPECT_EQ(run(cpu, {.stopAtBrk = true, .stopAtFinalRts = true}, 10), Stop::brk);
  EXPECT_EQ(cpu.r.pc, 0x0203);
  // A run that starts on its breakpoint leaves it.
  Cpu& again = machine({0xEA, 0xEA, 0xEA});
  // Moves the start onto the breakpoint set at $0201; two NOPs must then run to reach the limit.
  again.r.pc = 0x0201;
  EXPECT_EQ(run(again, {.breakpoints = breakpoints}, 2), Stop::limit);
}

// Shift-and-add multiply of two bytes into a 16-bit product, a classic.
TEST(CpuPrograms, MultiplyByShiftAndAdd) {
  // $10 * $11 -> $12 (lo), $13 (hi)
  const std::initializer_list<uint8_t> kMultiply = {
      0xA9, 0x00,        // LDA #0
      0x85, 0x13,        // STA $13
      0xA2, 0x08,        // LDX #8
      0x46, 0x10,        // loop: LSR $10
      0x90, 0x03,        // BCC skip
      0x18, 0x65, 0x11,  // CLC, ADC $11
      0x6A,              // skip: ROR A
      0x66, 0x12,        // ROR $12
      0xCA,              // DEX
      0xD0, 0xF3,        // BNE loop
      0x85, 0x13,        // STA $13
      0x00,
  };
  // LSR moves the next bit of $10 into carry, and a 1 adds $11 to the high half in A. The two RORs
  // shift A and $12 right as one number, taking in the carry of the addition, which 255 * 255
  // needs. With 128 * 2 only the last round adds: A becomes 2, is shifted to 1, and the product is
  // $0100.
  for (const auto& [m, n] : {
           std::pair{13,  11 },
           {255, 255},
           {0,   77 },
           {128, 2  }
  }) {
    Cpu& cpu         = machine(kMultiply);
    // The program shifts $10 down to zero, so the operand is written anew for each pair.
    cpu.memory[0x10] = static_cast<uint8_t>(m);
    cpu.memory[0x11] = static_cast<uint8_t>(n);
    // At most 3 + 8 * 8 + 1 = 68 instructions come before the BRK, so the limit of 1000 only ends
    // a loop that has gone wrong.
    EXPECT_EQ(run(cpu, {.stopAtBrk = true}, 1000), Stop::brk);
    EXPECT_EQ(cpu.memory[0x12] | cpu.memory[0x13] << 8, m * n) << m << "*" << n;
  }
}

}  // namespace
