// What the last instruction did, how the program ended, which bytes changed: one text each.
#include "session_words.h"

#include "opcodes.h"
#include "words.h"

// Turns a Session into text without changing it: the last step's record becomes one line, the stop
// with its totals another, and a memory byte a single mark. Both lastInWords and byteMark look at
// session.stepped before they touch session.last.
std::string lastInWords(const Session& session) {
  if (!session.stepped) return "-";
  const StepRecord& last = session.last;
  const Opcode&     op   = kOpcodes[last.opcode];
  std::string text = hex4(last.pc) + " " + op.mnemonic + std::string(modeCode(op.mode)) + "  " +
                     std::to_string(last.cycles) + " cycles  read";
  if (last.reads == 0) text += " -";
  for (int i = 0; i < last.reads; ++i) {
    text += " " + hex4(last.read[i].address) + "=" + hex2(last.read[i].value);
  }
  text += "  wrote";
  if (last.writes == 0) text += " -";
  for (int i = 0; i < last.writes; ++i) {
    text += " " + hex4(last.written[i].address) + "=" + hex2(last.written[i].value);
  }
  return text;
}

std::string endedInWords(const Session& session, size_t width) {
  const std::string text = "ended (status " + std::to_string(stopStatus(session.stop)) +
                           "): " + stopInWords(session) + "; " +
                           counted(session.cpu.instructions, "instruction");
  const std::string cycles = ", " + counted(session.cpu.cycles, "cycle");
  // Only the cycles give way: ", 188 cycles" adds 12 characters, so a text of 50 keeps them at
  // width 62 and loses them at 61. The shorter text is returned uncut even when it is itself wider
  // than width.
  return text.size() + cycles.size() <= width ? text + cycles : text;
}

char byteMark(const Session& session, uint16_t address) {
  if (session.stepped) {
    for (int i = 0; i < session.last.writes; ++i) {
      if (session.last.written[i].address == address) return '*';
    }
  }
  return session.cpu.memory[address] != session.atStart[address] ? '+' : ' ';
}
