// The machine in text: hexadecimal, bits, an instruction as the source writes it, the flags.
#pragma once

#include <cstdint>
#include <string>

#include "cpu.h"

std::string hex2(unsigned value);   // "3F"
std::string hex4(unsigned value);   // "0503"
std::string bits8(unsigned value);  // "00111111"
// "LDAimm 34", "STApa0 F0", "JMPass 0503", "BNErel FB"; "??? 02" for an undocumented byte.
std::string instructionText(const Cpu& cpu, uint16_t at);
// The bytes of the instruction at at as decoded: 1, 2 or 3, and 1 for an undocumented byte.
int decodedSize(const Cpu& cpu, uint16_t at);
// The instruction's bytes in hexadecimal, "A9 34".
std::string instructionBytes(const Cpu& cpu, uint16_t at);
// "NV-BDIZC" with the letters of the flags that are clear in lower case: "nV-BdizC".
std::string flagLetters(uint8_t p);
// "1 instruction", "770 instructions": the count and the word, in the plural but for one.
std::string counted(uint64_t count, const std::string& word);
// Parses "0503", "$0503", "0x0503" or "503"; false when it is no hexadecimal address.
bool parseAddress(std::string_view text, uint16_t& address);
