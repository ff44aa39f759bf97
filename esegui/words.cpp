// Texts of the machine's state, shared by the screen and the options' output.
#include "words.h"

#include "opcodes.h"

// Writes numbers, flags and decoded instructions as text, and reads an address back from text. The
// functions keep no state and only read the Cpu they are given. Those that decode ask documented
// before they use an opcode's table entry, and an undocumented byte counts as an instruction of
// one byte.
std::string hex2(unsigned value) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  return {kDigits[(value >> 4) & 15], kDigits[value & 15]};
}

std::string counted(uint64_t count, const std::string& word) {
  return std::to_string(count) + " " + word + (count == 1 ? "" : "s");
}

std::string hex4(unsigned value) {
  // hex2 uses only the low eight bits, so the second call needs no mask: 0x0513 gives "05" and
  // "13".
  return hex2(value >> 8) + hex2(value);
}

std::string bits8(unsigned value) {
  std::string text(8, '0');
  for (int i = 0; i < 8; ++i) {
    if (value & (0x80 >> i)) text[i] = '1';
  }
  return text;
}

std::string instructionText(const Cpu& cpu, uint16_t at) {
  const uint8_t opcode = cpu.memory[at];
  // The cast wraps the address: the operand of an opcode at $FFFF is read from $0000.
  const auto    next   = [&](int i) { return cpu.memory[static_cast<uint16_t>(at + i)]; };
  if (!documented(opcode)) return "??? " + hex2(opcode);
  const Opcode& entry = kOpcodes[opcode];
  std::string   text  = std::string(entry.mnemonic) + std::string(modeCode(entry.mode));
  switch (instructionSize(entry.mode)) {
    case 2:
      return text + " " + hex2(next(1));
    case 3:
      // The low byte stands first in memory: 03 05 is shown as 0503.
      return text + " " + hex4(next(1) | next(2) << 8);
    default:
      return text;
  }
}

int decodedSize(const Cpu& cpu, uint16_t at) {
  const uint8_t opcode = cpu.memory[at];
  return documented(opcode) ? instructionSize(kOpcodes[opcode].mode) : 1;
}

std::string instructionBytes(const Cpu& cpu, uint16_t at) {
  const int   size = decodedSize(cpu, at);
  std::string text;
  for (int i = 0; i < size; ++i) {
    if (i > 0) text += ' ';
    text += hex2(cpu.memory[static_cast<uint16_t>(at + i)]);
  }
  return text;
}

std::string flagLetters(uint8_t p) {
  std::string text = "NV-BDIZC";
  for (int i = 0; i < 8; ++i) {
    // Bit 7 belongs to the first letter, so p = 0x81 gives "Nv-bdizC". The dash is left out, as
    // the case shift would turn it into another character.
    if (text[i] != '-' && !(p & (0x80 >> i))) text[i] = static_cast<char>(text[i] - 'A' + 'a');
  }
  return text;
}

bool parseAddress(std::string_view text, uint16_t& address) {
  if (text.starts_with('$')) {
    text.remove_prefix(1);
  } else if (text.starts_with("0x") || text.starts_with("0X")) {
    text.remove_prefix(2);  // as test suites' own instructions write their addresses
  }
  // Four digits at most keep value within 16 bits, so the cast below loses nothing. A lone "$" or
  // "0x" is refused here as empty.
  if (text.empty() || text.size() > 4) return false;
  unsigned value = 0;
  for (char c : text) {
    int digit = -1;
    if (c >= '0' && c <= '9') digit = c - '0';
    if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    if (digit < 0) return false;
    value = value << 4 | static_cast<unsigned>(digit);
  }
  // Reached only when every digit was good: on false the caller's address is untouched.
  address = static_cast<uint16_t>(value);
  return true;
}
