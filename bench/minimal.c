/* The least any program of this format must do: each input file read with one read, each
   output written with one write, of the sizes given. Nothing is computed. */
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

/* All of a file in one read. */
static int readWhole(const char *name) {
  int fd = open(name, O_RDONLY);
  struct stat status;
  if (fd < 0 || fstat(fd, &status) != 0) return 1;
  size_t size = (size_t)status.st_size;
  char *bytes = malloc(size + 1);
  if (bytes == NULL || read(fd, bytes, size) != (ssize_t)size) return 1;
  return close(fd);
}

/* Arguments: the files to read, then NAME=BYTES for each output ("-" is standard output),
   with the sizes that assembla or vedibit wrote. What is written is one buffer, filled once
   as a program that made its output would fill it. Example, for assembla:
     minimal vessanto.txt dicotomi.txt listing.txt=2019154 macchin.dat=1028096 -=1730272 */
int main(int argc, char **argv) {
  size_t largest = 0;
  for (int i = 1; i < argc; i++) {
    const char *size = strchr(argv[i], '=');
    if (size == NULL) {
      if (readWhole(argv[i]) != 0) return 1;
    } else if (strtoull(size + 1, NULL, 10) > largest) {
      largest = strtoull(size + 1, NULL, 10);
    }
  }
  char *out = malloc(largest + 1);
  if (out == NULL) return 1;
  memset(out, '0', largest);
  for (int i = 1; i < argc; i++) {
    char *size = strchr(argv[i], '=');
    if (size == NULL) continue;
    *size = '\0';
    size_t count = strtoull(size + 1, NULL, 10);
    int fd = strcmp(argv[i], "-") == 0 ? 1 : open(argv[i], O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (fd < 0 || (count != 0 && write(fd, out, count) != (ssize_t)count)) return 1;
    if (fd != 1) close(fd);
  }
  return 0;
}
