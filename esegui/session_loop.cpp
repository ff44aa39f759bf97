// The commands: Enter, a number, g, l N, b N, m ADDR, q; each one's outcome in the message.
#include "session_loop.h"

#include <cstdlib>
#include <string>
#include <string_view>

#include "screen.h"
#include "session_words.h"
#include "words.h"

namespace {

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

bool parseCount(std::string_view text, uint64_t& count) {
  if (text.empty() || text.size() > 9) return false;
  count = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    count = count * 10 + static_cast<uint64_t>(c - '0');
  }
  return count > 0;
}

// A line number of the source ("12") or, without it, an address ("$0510", "510").
bool parseWhere(const Session& session, std::string_view text, int& address, std::string& why) {
  uint64_t number = 0;
  // With the source, digits are a line number, 0 and too many digits too: $ makes an address.
  if (session.sourceKnown && !text.empty() &&
      text.find_first_not_of("0123456789") == std::string_view::npos) {
    if (!parseCount(text, number) || number > session.map.lines.size()) {
      why = "the source has " + std::to_string(session.map.lines.size()) + " lines";
      return false;
    }
    address = session.map.lines[number - 1].address;
    if (address < 0 || session.map.lines[number - 1].size == 0) {
      why = "line " + std::to_string(number) + " has no code";
      return false;
    }
    return true;
  }
  uint16_t at = 0;
  if (!parseAddress(text, at)) {
    why = session.sourceKnown ? "give a line number, or an address as $0510"
                              : "give an address as $0510";
    return false;
  }
  // The PC never stops inside an instruction: say where it starts (a breakpoint that is there
  // already can still be cleared).
  if (const int start = startOfInstructionAround(session, at);
      start >= 0 && session.breakpoints[at] == 0) {
    const int         line = lineOf(session, static_cast<uint16_t>(start));
    const std::string onLine =
        line >= 0 ? " (line " + std::to_string(line + 1) + ")" : std::string();
    why = "$" + hex4(at) + " is inside the instruction that starts at $" +
          hex4(static_cast<unsigned>(start)) + onLine;
    return false;
  }
  address = at;
  return true;
}

std::string where(const Session& session, int address) {
  const int line = lineOf(session, static_cast<uint16_t>(address));
  return (line >= 0 ? "line " + std::to_string(line + 1) + " " : std::string()) + "($" +
         hex4(static_cast<unsigned>(address)) + ")";
}

// The view follows the page-zero bytes the program works on, unless m chose one: those the
// last instruction touched, else, when the quarter in view holds no changed byte, the last
// quarter that does (a run of many instructions keeps no record of them).
void followPageZero(Session& session, bool& viewChosen) {
  if (viewChosen) return;
  const StepRecord& last = session.last;
  if (session.stepped) {
    for (int i = last.writes - 1; i >= 0; --i) {
      if (last.written[i].address < 0x100) {
        session.view = static_cast<uint16_t>(last.written[i].address & 0xC0);
        return;
      }
    }
    for (int i = last.reads - 1; i >= 0; --i) {
      if (last.read[i].address < 0x100) {
        session.view = static_cast<uint16_t>(last.read[i].address & 0xC0);
        return;
      }
    }
  }
  auto changedIn = [&](int quarter) {
    for (int at = quarter; at < quarter + 0x40; ++at) {
      if (session.cpu.memory[at] != session.atStart[at]) return true;
    }
    return false;
  };
  if (changedIn(session.view)) return;
  for (int quarter = 0xC0; quarter >= 0; quarter -= 0x40) {
    if (changedIn(quarter)) {
      session.view = static_cast<uint16_t>(quarter);
      return;
    }
  }
}

// Carries out one command; false when it asks to quit.
bool carryOut(Session& session, std::string_view command, std::string& message, bool& viewChosen) {
  const uint64_t before = session.cpu.instructions;
  auto           ran    = [&](bool ended) {
    if (ended) {
      // The top row shows the cycles too: they go when the whole would not fit.
      message = endedInWords(session, kMessageWidth);
    } else if (session.breakpoints[session.cpu.r.pc] != 0) {
      message = "at the breakpoint on " + where(session, session.cpu.r.pc) + " after " +
                counted(session.cpu.instructions - before, "instruction");
    } else {
      const uint64_t count = session.cpu.instructions - before;
      message              = "ran " + counted(count, "instruction");
    }
  };
  uint64_t count = 0;
  if (command.empty()) {
    ran(runSession(session, 1));
  } else if (parseCount(command, count)) {
    ran(runSession(session, count));
  } else if (command == "g") {
    ran(runSession(session, kStepLimit));
  } else if (command == "q") {
    return false;
  } else if (command[0] == 'l' || command[0] == 'b' || command[0] == 'm') {
    const std::string_view argument = trimmed(command.substr(1));
    if (command[0] == 'm' && argument.empty()) {
      viewChosen   = false;
      session.view = 0;
      message      = "the view follows page zero";
      return true;
    }
    int         address = 0;
    std::string why;
    if (command[0] == 'm') {
      uint16_t at = 0;
      if (!parseAddress(argument, at)) {
        message = "m: give an address as $0300";
        return true;
      }
      session.view = static_cast<uint16_t>(at & 0xFFF0);
      viewChosen   = true;
      message      = "memory at $" + hex4(session.view);
      return true;
    }
    if (!parseWhere(session, argument, address, why)) {
      message = std::string(1, command[0]) + ": " + why;
      return true;
    }
    if (command[0] == 'b') {
      session.breakpoints[address] ^= 1;
      message = std::string(session.breakpoints[address] ? "breakpoint on " : "no breakpoint on ") +
                where(session, address);
      return true;
    }
    const bool ended = runSession(session, kStepLimit, address);
    if (!ended && session.cpu.r.pc == address) {
      message = "at " + where(session, address) + " after " +
                counted(session.cpu.instructions - before, "instruction");
    } else {
      ran(ended);
    }
  } else {
    // The whole message on its row: a long command is quoted by its start.
    const std::string_view opening = "unknown command \"",
                           closing = "\": Enter, a number, g, l N, b N, m ADDR or q";
    const size_t room              = kMessageWidth - opening.size() - closing.size();
    std::string  quoted(command);
    if (quoted.size() > room) quoted = std::string(trimmed(command.substr(0, room - 3))) + "...";
    message = std::string(opening) + quoted + std::string(closing);
  }
  followPageZero(session, viewChosen);
  return true;
}

}  // namespace

int runCommands(Console& console, Session& session) {
  std::string   message    = "at the start: Enter runs one instruction";
  bool          viewChosen = false;
  BoundedString typed(126);
  for (;;) {
    drawSession(console, session, message);
    goTo(console, 3, kPromptRow);
    waitForLine(console, typed);
    if (session.ended) return stopStatus(session.stop);
    if (!carryOut(session, trimmed(typed.view()), message, viewChosen)) return kEndedStatus;
  }
}
