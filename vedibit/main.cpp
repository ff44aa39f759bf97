// vedibit: shows a:\macchin.dat, the bits that assembla wrote.
#include "fatal.h"
#include "viewer.h"

int main() {
  startProgram();
  runViewer(theConsole());
  endProgram(0);
}
