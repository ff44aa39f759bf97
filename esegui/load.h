// The program esegui runs: macchin.dat's code at $0500, and the source's lines when they are there.
#pragma once

#include <string>

#include "machine.h"

// 0 with the session started, or the status to end with and the problem in words.
int loadProgram(Session& session, std::string& problem);
