// The instructions: one loop over the opcodes, with or without a record of each one's accesses.
#include "cpu.h"

#include <cstring>

#include "opcodes.h"

// Runs 6502 instructions on a Cpu. run and step both enter execute, which copies the registers
// into locals, carries out one opcode per pass of its loop, and stores registers and counts back
// once when the loop ends. Small lambdas find addresses, move bytes and set flags, and each
// opcode's case combines a few of them. They share pc, s, p and cycles, so the order of the calls
// within a case is part of its meaning. Base cycles come from kOpcodes; pageIf and branch add the
// extras.
void load(Cpu& cpu, uint16_t address, const uint8_t* bytes, size_t count) {
  std::memcpy(cpu.memory + address, bytes, count);
}

namespace {

// The registers live in locals for the run: a byte written to memory could otherwise be any
// of them to the compiler, which would then read them back after every store.
template <bool kRecord>
Stop execute(Cpu& cpu, const RunRules& rules, uint64_t limit, StepRecord* record) {
  // Every index into mem is 16 bits wide, so addresses wrap from 0xFFFF to 0 and no access leaves
  // the 64 KiB.
  uint8_t* const mem = cpu.memory;
  uint8_t        a = cpu.r.a, x = cpu.r.x, y = cpu.r.y, s = cpu.r.s, p = cpu.r.p;
  uint16_t       pc     = cpu.r.pc;
  // cycles goes on from the Cpu's total, while done starts at 0 for this call; that is why one is
  // assigned back at the end and the other added.
  uint64_t       cycles = cpu.cycles, done = 0;
  // Stays limit when the loop ends by its own condition, also when limit is 0 and nothing runs.
  Stop           stop = Stop::limit;

  auto rd = [&](uint16_t address) -> uint8_t {
    const uint8_t value = mem[address];
    if constexpr (kRecord) {
      // Four entries are enough: no instruction makes more than three data reads (RTI, or a load
      // through a pointer) or three writes (BRK).
      if (record->reads < 4) record->read[record->reads++] = {address, value};
    }
    return value;
  };
  auto wr = [&](uint16_t address, uint8_t value) {
    mem[address] = value;
    if constexpr (kRecord) {
      if (record->writes < 4) record->written[record->writes++] = {address, value};
    }
  };
  // Operand bytes are read from mem directly, not through rd, so that the record holds data
  // accesses only.
  auto fetch  = [&]() -> uint8_t { return mem[pc++]; };
  // Low byte first: the bytes 0x34, 0x12 give 0x1234. The low byte has a statement of its own
  // because the operands of | have no fixed order.
  auto fetch2 = [&]() -> uint16_t {
    const uint16_t low = mem[pc++];
    return static_cast<uint16_t>(low | mem[pc++] << 8);
  };
  // s names the free byte, so push stores and then lowers it: with s 0xFD the byte goes to 0x01FD
  // and s becomes 0xFC. Being 8 bits wide, s wraps within the stack page.
  auto push = [&](uint8_t value) { wr(0x100 | s--, value); };
  // The reverse of push: s is raised first, so 0xFC reads 0x01FD.
  auto pull = [&]() -> uint8_t { return rd(0x100 | ++s); };
  // N is bit 7 in P as in the value, so it is copied by a mask; flags other than N and Z keep
  // their state.
  auto nz   = [&](uint8_t value) {
    p = static_cast<uint8_t>((p & ~(flag::N | flag::Z)) | (value & flag::N) |
                             (value == 0 ? flag::Z : 0));
  };
  auto setFlag = [&](uint8_t bit, bool on) { p = static_cast<uint8_t>(on ? p | bit : p & ~bit); };

  // Effective addresses; a read through an indexed mode pays a cycle when it leaves the page.
  auto zpx    = [&]() -> uint16_t { return static_cast<uint8_t>(fetch() + x); };
  // The sum is cut to 8 bits and stays in page zero: operand 0xF0 with y 0x20 gives 0x10, not
  // 0x110.
  auto zpy    = [&]() -> uint16_t { return static_cast<uint8_t>(fetch() + y); };
  // Base 0x12F0 with index 0x20 gives 0x1310: the high bytes differ, so a paying read costs one
  // cycle more. Stores and read-modify-write opcodes pass false, as their table cycles are the
  // same whether or not the page changes.
  auto pageIf = [&](uint16_t base, uint8_t index, bool pays) -> uint16_t {
    const uint16_t address = static_cast<uint16_t>(base + index);
    if (pays && ((base ^ address) & 0xFF00) != 0) ++cycles;
    return address;
  };
  // The high byte's address wraps too: a pointer at 0xFF takes its low byte from 0xFF and its high
  // byte from 0x00.
  auto pointer = [&](uint8_t zero) -> uint16_t {
    const uint16_t low = rd(zero);
    return static_cast<uint16_t>(low | rd(static_cast<uint8_t>(zero + 1)) << 8);
  };
  auto abx = [&](bool pays) { return pageIf(fetch2(), x, pays); };
  auto aby = [&](bool pays) { return pageIf(fetch2(), y, pays); };
  // x is added before the pointer is read and chooses which pointer; in idy y is added to the
  // address the pointer holds.
  auto idx = [&]() { return pointer(static_cast<uint8_t>(fetch() + x)); };
  auto idy = [&](bool pays) { return pageIf(pointer(fetch()), y, pays); };

  auto adc = [&](uint8_t m) {
    const unsigned carry = p & flag::C;
    if (p & flag::D) {
      // The NMOS chip: Z from the binary sum, N and V from the sum with its low digit adjusted
      // only, C from the sum with both adjusted.
      unsigned low = (a & 0x0F) + (m & 0x0F) + carry;
      // Decimal 58 + 46 with carry 1: low is 15, adjusted to 0x15, a digit 5 and a carry into the
      // high digit. sum is then 0xA5, which sets N and V; the second adjustment makes it 0x105, so
      // C is set and a becomes 0x05.
      if (low >= 0x0A) low = ((low + 0x06) & 0x0F) + 0x10;
      unsigned sum = (a & 0xF0) + (m & 0xF0) + low;
      // The flags need the old a, so a is assigned last.
      setFlag(flag::Z, ((a + m + carry) & 0xFF) == 0);
      setFlag(flag::N, sum & 0x80);
      setFlag(flag::V, ~(a ^ m) & (a ^ sum) & 0x80);
      if (sum >= 0xA0) sum += 0x60;
      setFlag(flag::C, sum >= 0x100);
      a = static_cast<uint8_t>(sum);
      return;
    }
    const unsigned sum = a + m + carry;
    // Overflow: both operands have the same sign and the sum the other. 0x50 + 0x50 gives 0xA0, so
    // V is set.
    setFlag(flag::V, ~(a ^ m) & (a ^ sum) & 0x80);
    setFlag(flag::C, sum > 0xFF);
    a = static_cast<uint8_t>(sum);
    nz(a);
  };
  auto sbc = [&](uint8_t m) {
    // Taken before C is overwritten below, since the decimal part needs the incoming carry as
    // well.
    const unsigned carry = p & flag::C;
    // The flags are the binary difference's in both modes.
    const unsigned difference = a + (m ^ 0xFF) + carry;
    const uint8_t  binary     = static_cast<uint8_t>(difference);
    setFlag(flag::V, (a ^ m) & (a ^ binary) & 0x80);
    // C set means no borrow, going in and coming out. With C set, 0x10 - 0x20 is 0x10 + 0xDF + 1 =
    // 0xF0: no carry, so C is cleared.
    setFlag(flag::C, difference > 0xFF);
    nz(binary);
    if (p & flag::D) {
      int low = (a & 0x0F) - (m & 0x0F) + static_cast<int>(carry) - 1;
      // Decimal 42 - 15 with C set: low is 2 - 5 = -3, adjusted to 7 - 16 = -9, a digit 7 with a
      // borrow; 0x40 - 0x10 - 9 is 0x27.
      if (low < 0) low = ((low - 0x06) & 0x0F) - 0x10;
      int result = (a & 0xF0) - (m & 0xF0) + low;
      // A borrow out of the high digit: 10 - 20 gives -0x10, then -0x70, which is stored as 0x90.
      if (result < 0) result -= 0x60;
      a = static_cast<uint8_t>(result);
    } else {
      a = binary;
    }
  };
  // A subtraction whose result is dropped: the incoming carry plays no part and V keeps its state.
  auto compare = [&](uint8_t r, uint8_t m) {
    setFlag(flag::C, r >= m);
    nz(static_cast<uint8_t>(r - m));
  };
  auto asl = [&](uint8_t v) -> uint8_t {
    setFlag(flag::C, v & 0x80);
    v = static_cast<uint8_t>(v << 1);
    nz(v);
    return v;
  };
  auto lsr = [&](uint8_t v) -> uint8_t {
    setFlag(flag::C, v & 0x01);
    v = static_cast<uint8_t>(v >> 1);
    nz(v);
    return v;
  };
  auto rol = [&](uint8_t v) -> uint8_t {
    // The old carry is saved before setFlag replaces it with the bit shifted out.
    const uint8_t in = p & flag::C;
    setFlag(flag::C, v & 0x80);
    v = static_cast<uint8_t>(v << 1 | in);
    nz(v);
    return v;
  };
  auto ror = [&](uint8_t v) -> uint8_t {
    // C is bit 0, so shifting it by 7 puts it where the top bit comes in: v 0x01 with C set gives
    // 0x80, and C stays set.
    const uint8_t in = static_cast<uint8_t>((p & flag::C) << 7);
    setFlag(flag::C, v & 0x01);
    v = static_cast<uint8_t>(v >> 1 | in);
    nz(v);
    return v;
  };
  // The address is worked out once by the caller, so operands are fetched once; the read is the
  // argument of the write and so comes before it.
  auto modify = [&](uint16_t address, auto operation) { wr(address, operation(rd(address))); };
  // N and V are bits 7 and 6 of the memory byte itself; only Z depends on a, which is not changed.
  auto bit    = [&](uint8_t m) {
    p = static_cast<uint8_t>((p & ~(flag::N | flag::V | flag::Z)) | (m & (flag::N | flag::V)) |
                             ((a & m) == 0 ? flag::Z : 0));
  };

  // The test before the call also lets 0x20 and 0x40 through; for them this returns false and they
  // run. With finalS 0xFD, an RTS inside one JSR has s 0xFB and runs as well.
  auto stopsBefore = [&](uint8_t opcode) {
    return opcode == 0x00 ? rules.stopAtBrk
                          : opcode == 0x60 && rules.stopAtFinalRts && s >= rules.finalS;
  };

  while (done < limit) {
    const uint16_t at     = pc;
    const uint8_t  opcode = mem[at];
    // done > 0 lets a run that starts on a breakpoint, such as one going on after a stop there,
    // get past it. Checked first, so a breakpoint on a BRK is reported as a breakpoint.
    if (rules.breakpoints != nullptr && done > 0 && rules.breakpoints[at] != 0) {
      stop = Stop::breakpoint;
      break;
    }
    // The stops before an instruction, all rare: BRK, the final RTS, an undocumented opcode
    // (whose entry counts no cycles).
    if (kOpcodes[opcode].cycles == 0 || ((opcode | 0x60) == 0x60 && stopsBefore(opcode))) {
      // pc still points at the instruction and done is not raised, so a later run meets the same
      // instruction again.
      stop = !documented(opcode) ? Stop::undocumented : opcode == 0x00 ? Stop::brk : Stop::finalRts;
      break;
    }
    if constexpr (kRecord) {
      record->pc     = at;
      record->opcode = opcode;
    }
    const uint64_t cyclesBefore = cycles;
    cycles += kOpcodes[opcode].cycles;
    ++pc;
    bool jumped = false;  // a jump, taken branch, JSR or BRK, which may stay put
    // The offset is fetched even when the branch is not taken, so that pc passes it. It counts
    // from the next instruction: at 0x1000 an offset of 0xFE is -2, and 0x1002 - 2 is the branch
    // itself. A taken branch costs one cycle more, or two when the target's page differs from the
    // next instruction's.
    auto branch = [&](bool taken) {
      const auto offset = static_cast<int8_t>(fetch());
      if (!taken) return;
      const uint16_t target = static_cast<uint16_t>(pc + offset);
      cycles += ((target ^ pc) & 0xFF00) != 0 ? 2 : 1;
      pc     = target;
      jumped = true;
    };

    // No default is needed: the documented opcodes all have a case, and the others have stopped
    // above.
    switch (opcode) {
      // Loads and stores.
      case 0xA9:
        a = fetch();
        nz(a);
        break;
      case 0xA5:
        a = rd(fetch());
        nz(a);
        break;
      case 0xB5:
        a = rd(zpx());
        nz(a);
        break;
      case 0xAD:
        a = rd(fetch2());
        nz(a);
        break;
      case 0xBD:
        a = rd(abx(true));
        nz(a);
        break;
      case 0xB9:
        a = rd(aby(true));
        nz(a);
        break;
      case 0xA1:
        a = rd(idx());
        nz(a);
        break;
      case 0xB1:
        a = rd(idy(true));
        nz(a);
        break;
      case 0xA2:
        x = fetch();
        nz(x);
        break;
      case 0xA6:
        x = rd(fetch());
        nz(x);
        break;
      case 0xB6:
        x = rd(zpy());
        nz(x);
        break;
      case 0xAE:
        x = rd(fetch2());
        nz(x);
        break;
      case 0xBE:
        x = rd(aby(true));
        nz(x);
        break;
      case 0xA0:
        y = fetch();
        nz(y);
        break;
      case 0xA4:
        y = rd(fetch());
        nz(y);
        break;
      case 0xB4:
        y = rd(zpx());
        nz(y);
        break;
      case 0xAC:
        y = rd(fetch2());
        nz(y);
        break;
      case 0xBC:
        y = rd(abx(true));
        nz(y);
        break;
      case 0x85:
        wr(fetch(), a);
        break;
      case 0x95:
        wr(zpx(), a);
        break;
      case 0x8D:
        wr(fetch2(), a);
        break;
      case 0x9D:
        // false: the table's 5 cycles hold for every address, where the matching load has 4 and
        // perhaps one more.
        wr(abx(false), a);
        break;
      case 0x99:
        wr(aby(false), a);
        break;
      case 0x81:
        wr(idx(), a);
        break;
      case 0x91:
        wr(idy(false), a);
        break;
      case 0x86:
        wr(fetch(), x);
        break;
      case 0x96:
        wr(zpy(), x);
        break;
      case 0x8E:
        wr(fetch2(), x);
        break;
      case 0x84:
        wr(fetch(), y);
        break;
      case 0x94:
        wr(zpx(), y);
        break;
      case 0x8C:
        wr(fetch2(), y);
        break;

        // Arithmetic and logic on A.
#define ON_A(base, doing) \
  case base + 0x09:       \
    doing(fetch());       \
    break;                \
  case base + 0x05:       \
    doing(rd(fetch()));   \
    break;                \
  case base + 0x15:       \
    doing(rd(zpx()));     \
    break;                \
  case base + 0x0D:       \
    doing(rd(fetch2()));  \
    break;                \
  case base + 0x1D:       \
    doing(rd(abx(true))); \
    break;                \
  case base + 0x19:       \
    doing(rd(aby(true))); \
    break;                \
  case base + 0x01:       \
    doing(rd(idx()));     \
    break;                \
  case base + 0x11:       \
    doing(rd(idy(true))); \
    break;
// ON_A writes doing(operand), which fits these macros and the lambdas adc and sbc alike. Each
// macro must use m once only, because m contains the fetch that moves pc.
#define ORA(m) (a |= (m), nz(a))
#define AND(m) (a &= (m), nz(a))
#define EOR(m) (a ^= (m), nz(a))
#define CMP(m) compare(a, (m))
        // The base plus the mode's offset is the opcode: 0x60 + 0x09 is 0x69, ADC with an
        // immediate operand.
        ON_A(0x00, ORA)
        ON_A(0x20, AND)
        ON_A(0x40, EOR)
        ON_A(0x60, adc)
        ON_A(0xC0, CMP)
        ON_A(0xE0, sbc)
#undef ORA
#undef AND
#undef EOR
#undef CMP
#undef ON_A
      case 0xE0:
        compare(x, fetch());
        break;
      case 0xE4:
        compare(x, rd(fetch()));
        break;
      case 0xEC:
        compare(x, rd(fetch2()));
        break;
      case 0xC0:
        compare(y, fetch());
        break;
      case 0xC4:
        compare(y, rd(fetch()));
        break;
      case 0xCC:
        compare(y, rd(fetch2()));
        break;
      case 0x24:
        bit(rd(fetch()));
        break;
      case 0x2C:
        bit(rd(fetch2()));
        break;

        // Shifts, rotations, increments and decrements.
#define ON_MEMORY(base, doing) \
  case base + 0x06:            \
    modify(fetch(), doing);    \
    break;                     \
  case base + 0x16:            \
    modify(zpx(), doing);      \
    break;                     \
  case base + 0x0E:            \
    modify(fetch2(), doing);   \
    break;                     \
  case base + 0x1E:            \
    modify(abx(false), doing); \
    break;
        // Same scheme: 0x40 + 0x1E is 0x5E, LSR on an address indexed by x.
        ON_MEMORY(0x00, asl)
        ON_MEMORY(0x20, rol)
        ON_MEMORY(0x40, lsr)
        ON_MEMORY(0x60, ror)
#undef ON_MEMORY
      case 0x0A:
        a = asl(a);
        break;
      case 0x2A:
        a = rol(a);
        break;
      case 0x4A:
        a = lsr(a);
        break;
      case 0x6A:
        a = ror(a);
        break;
      case 0xC6:
        // The comma sets N and Z from the new value, then returns it for modify to store. 0x00
        // wraps to 0xFF; C is left alone.
        modify(fetch(), [&](uint8_t v) { return nz(--v), v; });
        break;
      case 0xD6:
        modify(zpx(), [&](uint8_t v) { return nz(--v), v; });
        break;
      case 0xCE:
        modify(fetch2(), [&](uint8_t v) { return nz(--v), v; });
        break;
      case 0xDE:
        modify(abx(false), [&](uint8_t v) { return nz(--v), v; });
        break;
      case 0xE6:
        modify(fetch(), [&](uint8_t v) { return nz(++v), v; });
        break;
      case 0xF6:
        modify(zpx(), [&](uint8_t v) { return nz(++v), v; });
        break;
      case 0xEE:
        modify(fetch2(), [&](uint8_t v) { return nz(++v), v; });
        break;
      case 0xFE:
        modify(abx(false), [&](uint8_t v) { return nz(++v), v; });
        break;
      case 0xCA:
        nz(--x);
        break;
      case 0x88:
        nz(--y);
        break;
      case 0xE8:
        nz(++x);
        break;
      case 0xC8:
        nz(++y);
        break;

      // Transfers and the stack.
      case 0xAA:
        x = a;
        nz(x);
        break;
      case 0xA8:
        y = a;
        nz(y);
        break;
      case 0x8A:
        a = x;
        nz(a);
        break;
      case 0x98:
        a = y;
        nz(a);
        break;
      case 0xBA:
        x = s;
        nz(x);
        break;
      case 0x9A:
        // Unlike the other transfers, this one sets no flags.
        s = x;
        break;
      case 0x48:
        push(a);
        break;
      case 0x08:
        push(p | flag::unused | flag::B);
        break;
      case 0x68:
        a = pull();
        nz(a);
        break;
      case 0x28:
        // The two bits with no state of their own are forced to 1, whatever byte was pulled: 0x00
        // gives 0x30.
        p = pull() | flag::unused | flag::B;
        break;

      // Flags.
      case 0x18:
        p &= ~flag::C;
        break;
      case 0x38:
        p |= flag::C;
        break;
      case 0x58:
        p &= ~flag::I;
        break;
      case 0x78:
        p |= flag::I;
        break;
      case 0xB8:
        p &= ~flag::V;
        break;
      case 0xD8:
        p &= ~flag::D;
        break;
      case 0xF8:
        p |= flag::D;
        break;
      case 0xEA:
        break;

      // Branches, jumps, calls and returns.
      case 0x10:
        branch(!(p & flag::N));
        break;
      case 0x30:
        branch(p & flag::N);
        break;
      case 0x50:
        branch(!(p & flag::V));
        break;
      case 0x70:
        branch(p & flag::V);
        break;
      case 0x90:
        branch(!(p & flag::C));
        break;
      case 0xB0:
        branch(p & flag::C);
        break;
      case 0xD0:
        branch(!(p & flag::Z));
        break;
      case 0xF0:
        branch(p & flag::Z);
        break;
      case 0x4C:
        pc     = fetch2();
        jumped = true;
        break;
      case 0x6C: {
        // The pointer's high byte comes from the start of its page when the low one ends it.
        const uint16_t where = fetch2();
        const uint16_t low   = rd(where);
        // With where at 0x12FF the low byte comes from 0x12FF and the high byte from 0x1200.
        pc     = static_cast<uint16_t>(low | rd((where & 0xFF00) | ((where + 1) & 0x00FF)) << 8);
        jumped = true;
        break;
      }
      case 0x20: {
        const uint16_t target = fetch2();
        // The address pushed is that of the JSR's last byte: for a JSR at 0x1000 it is 0x1002,
        // high byte first so that the low one is pulled first. RTS adds the 1 that leads to
        // 0x1003.
        const uint16_t back   = static_cast<uint16_t>(pc - 1);
        push(static_cast<uint8_t>(back >> 8));
        push(static_cast<uint8_t>(back));
        pc     = target;
        jumped = true;
        break;
      }
      case 0x60: {
        // A statement of its own, so that the low byte is surely pulled before the high one.
        const uint16_t low = pull();
        pc                 = static_cast<uint16_t>((low | pull() << 8) + 1);
        break;
      }
      case 0x40: {
        // Pulls in the reverse order of BRK's pushes, P first; the address is used as it is,
        // without the 1 that RTS adds.
        p                  = pull() | flag::unused | flag::B;
        const uint16_t low = pull();
        pc                 = static_cast<uint16_t>(low | pull() << 8);
        break;
      }
      case 0x00: {
        const uint16_t back = static_cast<uint16_t>(pc + 1);  // past the byte after BRK
        push(static_cast<uint8_t>(back >> 8));
        push(static_cast<uint8_t>(back));
        push(p | flag::unused | flag::B);
        p |= flag::I;
        const uint16_t low = rd(0xFFFE);
        pc                 = static_cast<uint16_t>(low | rd(0xFFFF) << 8);
        jumped             = true;
        break;
      }
    }
    ++done;
    if constexpr (kRecord) record->cycles = static_cast<uint8_t>(cycles - cyclesBefore);
    // Judged after the instruction has run and been counted, so a JSR or BRK to itself has already
    // pushed its bytes. It also replaces limit as the reason when this was the last instruction
    // allowed.
    if (jumped && pc == at && rules.stopWhenStaysPut) {
      stop = Stop::staysPut;
      break;
    }
  }

  // The values stand in the order of Registers' members. Until here cpu.r holds the state from
  // before the run.
  cpu.r      = {a, x, y, s, p, pc};
  cpu.cycles = cycles;
  cpu.instructions += done;
  return stop;
}

}  // namespace

Stop run(Cpu& cpu, const RunRules& rules, uint64_t limit) {
  // The null record is never touched: without kRecord the code that uses it is not compiled in.
  return execute<false>(cpu, rules, limit, nullptr);
}

Stop step(Cpu& cpu, const RunRules& rules, StepRecord& record) {
  record        = StepRecord{};
  // Filled in before the run, so that the record names the instruction even when a stop keeps it
  // from running.
  record.pc     = cpu.r.pc;
  record.opcode = cpu.memory[cpu.r.pc];
  // With a limit of 1, done is still 0 at the breakpoint test, so a step never stops on a
  // breakpoint.
  return execute<true>(cpu, rules, 1, &record);
}
