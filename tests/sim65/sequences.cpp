// The generator: random operands, with jumps, calls, returns and branches kept on their path.
#include "sequences.h"

#include <algorithm>

#include "opcodes.h"

namespace {

struct Writer {
  std::vector<uint8_t>& memory;
  uint16_t              at;
  void                  put(uint8_t byte) { memory[at++] = byte; }
  void                  put16(uint16_t word) {
                     put(static_cast<uint8_t>(word));
                     put(static_cast<uint8_t>(word >> 8));
  }
};

bool controlFlow(uint8_t opcode) {
  switch (opcode) {
    case 0x00:
    case 0x20:
    case 0x40:
    case 0x4C:
    case 0x60:
    case 0x6C:
      return true;
    default:
      return kOpcodes[opcode].mode == Mode::rel;
  }
}

std::vector<uint8_t> documentedOpcodes() {
  std::vector<uint8_t> all;
  for (int byte = 0; byte < 256; ++byte) {
    if (documented(static_cast<uint8_t>(byte))) all.push_back(static_cast<uint8_t>(byte));
  }
  return all;
}

struct Generator {
  std::mt19937&               random;
  Image&                      image;
  const std::vector<uint8_t>& all;
  uint16_t                    nextCall    = kCalls + 0x10;  // the BRK handler stands at kCalls
  uint16_t                    nextPointer = kPointers;

  int     below(int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); }
  uint8_t byte() { return static_cast<uint8_t>(random()); }
  // An address for data: mostly the free pages, sometimes page zero or the stack page.
  uint16_t dataAddress() {
    return below(8) == 0 ? static_cast<uint16_t>(below(0x200))
                         : static_cast<uint16_t>(0x0200 + below(kPointers - 0x0300));
  }

  // One instruction that is not a jump, call, return or branch, or a plain one at random.
  void plain(Writer& w, uint8_t opcode) {
    image.opcodesUsed.push_back(opcode);
    w.put(opcode);
    switch (kOpcodes[opcode].mode) {
      case Mode::imp:
      case Mode::acc:
        break;
      case Mode::imm:
      case Mode::pa0:
      case Mode::p0x:
      case Mode::p0y:
      case Mode::idx:
      case Mode::idy:
        w.put(byte());
        break;
      default:
        w.put16(dataAddress());
        break;
    }
  }

  void instruction(Writer& w, uint8_t opcode) {
    if (!controlFlow(opcode)) return plain(w, opcode);
    image.opcodesUsed.push_back(opcode);
    switch (opcode) {
      case 0x00:  // BRK and its padding; the handler returns with RTI
        w.put(0x00);
        w.put(0xEA);
        return;
      case 0x4C:  // JMP over a few bytes that never run
      {
        const int skip = below(4);
        w.put(0x4C);
        w.put16(static_cast<uint16_t>(w.at + 2 + skip));
        for (int i = 0; i < skip; ++i) w.put(byte());
        return;
      }
      case 0x6C: {  // JMP through a pointer, at the end of its page one time in four
        uint16_t pointer = nextPointer;
        nextPointer      = static_cast<uint16_t>(nextPointer + 0x100);
        if (nextPointer >= (kResults & 0xFF00)) nextPointer = kPointers;
        if (below(4) == 0)
          pointer |= 0x00FF;
        else
          pointer = static_cast<uint16_t>(pointer + below(0xFF));
        const uint16_t target = static_cast<uint16_t>(w.at + 3);
        image.memory[pointer] = static_cast<uint8_t>(target);
        image.memory[(pointer & 0xFF00) | ((pointer + 1) & 0xFF)] =
            static_cast<uint8_t>(target >> 8);
        w.put(0x6C);
        w.put16(pointer);
        return;
      }
      case 0x20:  // JSR to a subroutine of plain instructions, which RTS ends
      case 0x60: {
        Writer sub{image.memory, nextCall};
        for (int i = below(4); i > 0; --i) plain(sub, plainOpcode());
        sub.put(0x60);
        w.put(0x20);
        w.put16(nextCall);
        nextCall = static_cast<uint16_t>(sub.at + below(8));
        if (opcode == 0x60)
          image.opcodesUsed.push_back(0x20);
        else
          image.opcodesUsed.push_back(0x60);
        return;
      }
      case 0x40: {  // RTI to the next instruction, with flags at random
        const uint16_t target = static_cast<uint16_t>(w.at + 10);
        for (uint8_t value : {static_cast<uint8_t>(target >> 8), static_cast<uint8_t>(target),
                              static_cast<uint8_t>(byte() & ~0x08)}) {  // D clear
          w.put(0xA9);
          w.put(value);
          w.put(0x48);
        }
        w.put(0x40);
        return;
      }
    }
    // A branch: forward over NOPs (which run when it is not taken), or back to a JMP that
    // goes on past it.
    if (below(3) == 0) {
      // JMP L2; L1: JMP L3; L2: Bxx L1; L3:
      const uint16_t l1 = static_cast<uint16_t>(w.at + 3), l2 = static_cast<uint16_t>(w.at + 6),
                     l3 = static_cast<uint16_t>(w.at + 8);
      w.put(0x4C);
      w.put16(l2);
      w.put(0x4C);
      w.put16(l3);
      w.put(opcode);
      w.put(static_cast<uint8_t>(l1 - l3));
      return;
    }
    const int skip = below(40);
    w.put(opcode);
    w.put(static_cast<uint8_t>(skip));
    for (int i = 0; i < skip; ++i) w.put(0xEA);
  }

  uint8_t plainOpcode() {
    for (;;) {
      const uint8_t opcode = all[below(static_cast<int>(all.size()))];
      if (!controlFlow(opcode)) return opcode;
    }
  }
};

}  // namespace

Image makeImage(std::mt19937& random, int length, const std::vector<uint8_t>& leftOut) {
  std::vector<uint8_t> all;
  for (uint8_t opcode : documentedOpcodes()) {
    if (std::find(leftOut.begin(), leftOut.end(), opcode) == leftOut.end()) all.push_back(opcode);
  }
  Image image;
  image.memory.resize(kImageEnd);
  for (uint32_t i = 0; i < kStart; ++i) image.memory[i] = static_cast<uint8_t>(random());
  for (uint32_t i = kPointers; i < kResults; ++i) image.memory[i] = 0;
  Generator g{random, image, all};
  image.memory[kCalls] = 0x40;  // the BRK handler: RTI

  // Registers and flags at random, decimal mode among them; the BRK vector to its handler.
  Writer         w{image.memory, static_cast<uint16_t>(kStart + g.below(0x100))};
  const uint16_t entry = w.at;
  for (const auto& [value, where] : {
           std::pair<uint8_t, uint16_t>{static_cast<uint8_t>(kCalls),      0xFFFE},
           {static_cast<uint8_t>(kCalls >> 8), 0xFFFF}
  }) {
    w.put(0xA9);
    w.put(value);
    w.put(0x8D);
    w.put16(where);
  }
  w.put(0xA2);
  w.put(g.byte());
  w.put(0x9A);  // TXS
  w.put(0xA9);
  w.put(static_cast<uint8_t>(g.byte() & ~0x08));
  w.put(0x48);  // PHA: the flags, D clear
  w.put(0xA9);
  w.put(g.byte());
  w.put(0xA2);
  w.put(g.byte());
  w.put(0xA0);
  w.put(g.byte());
  w.put(0x28);  // PLP

  for (int i = 0; i < length; ++i) g.instruction(w, all[g.below(static_cast<int>(all.size()))]);

  // The epilogue: A, X, Y, P and S stored; the C stack of write(1, $0000, $FFFF) built.
  auto store = [&](uint8_t opcode, uint16_t at) {
    w.put(opcode);
    w.put16(at);
  };
  w.put(0x08);  // PHP
  store(0x8D, kResults + 0);
  store(0x8E, kResults + 1);
  store(0x8C, kResults + 2);
  w.put(0x68);  // PLA: the flags
  store(0x8D, kResults + 3);
  w.put(0xBA);  // TSX
  store(0x8E, kResults + 4);
  const uint16_t cStack = kResults - 0x10;
  for (const auto& [value, at] : {
           std::pair<uint8_t, uint16_t>{static_cast<uint8_t>(cStack),      0xFC      },
           {static_cast<uint8_t>(cStack >> 8), 0xFD      },
           {0x00,                              cStack    },
           {0x00,                              cStack + 1},
           {0x01,                              cStack + 2},
           {0x00,                              cStack + 3}
  }) {
    w.put(0xA9);
    w.put(value);
    store(0x8D, at);
  }
  w.put(0xA9);
  w.put(static_cast<uint8_t>(kDumped));
  w.put(0xA2);
  w.put(static_cast<uint8_t>(kDumped >> 8));
  store(0x20, kWriteCall);
  w.put(0xA9);
  w.put(0x00);
  store(0x4C, kExitCall);
  image.entry = entry;
  return image;
}
