/* The floor: reads vessanto.txt and writes as many bytes as assembla would, doing no work. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Bytes of code a line's mode stands for, as the assembler counts them. */
static int sizeOf(const char *mode) {
  static const char *one[] = {"imp", "acc"};
  static const char *two[] = {"pa0", "(x)", "()y", "p0x", "p0y", "imm", "rel"};
  static const char *three[] = {"ass", "abx", "aby", "ind"};
  for (int i = 0; i < 2; i++) if (!memcmp(mode, one[i], 3)) return 1;
  for (int i = 0; i < 7; i++) if (!memcmp(mode, two[i], 3)) return 2;
  for (int i = 0; i < 4; i++) if (!memcmp(mode, three[i], 3)) return 3;
  return 0;
}

/* The one argument is the screen bytes per source line that assembla wrote for this source
   (its standard output's size over its line count); without it, 100. */
int main(int argc, char **argv) {
  double perLine = argc > 1 ? strtod(argv[1], NULL) : 100.0;
  if (perLine < 0 || perLine > 4096) return 2;
  FILE *source = fopen("vessanto.txt", "rb");
  FILE *listing = fopen("listing.txt", "wb");
  FILE *bits = fopen("macchin.dat", "wb");
  if (!source || !listing || !bits) return 1;
  static char line[4096];
  static const unsigned char record[48] = {0};
  static char screen[4096];
  memset(screen, 'x', sizeof screen);
  double owed = 0;
  long shown = 0;
  while (fgets(line, sizeof line, source)) {
    char padded[34];
    memset(padded, ' ', 33);
    size_t n = strcspn(line, "\r\n");
    memcpy(padded, line, n < 33 ? n : 33);
    fwrite(padded, 1, 33, listing);
    fwrite("   ", 1, 3, listing);
    fwrite(screen, 1, 24, listing);
    fwrite("\r\n", 1, 2, listing);
    fwrite(record, 2, (size_t)(8 * sizeOf(padded + 12)), bits);
    /* Fractional bytes per line add up, so the total comes out as assembla's. */
    owed += perLine;
    long due = (long)(owed + 0.5) - shown;
    fwrite(screen, 1, (size_t)due, stdout);
    shown += due;
  }
  fclose(listing);
  fclose(bits);
  return 0;
}
