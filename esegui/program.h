// esegui at its screen, as every host starts it: the keyboard taken, the program loaded, the
// commands, the end with the stop's status.
#pragma once

[[noreturn]] void runEseguiProgram();
