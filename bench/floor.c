/* The least a data command can do, for comparison: start, read the files it reads to their end,
   and write the number of bytes it writes. No parsing, no checking, no C++ runtime; linked
   statically, so that not even the dynamic loader runs.

     floor [-s] [-c BYTES] [-o PATH:BYTES]... FILE...

   -c writes BYTES to standard output; -o writes a file of BYTES at PATH, made anew. With -s each
   file is written crash-safely, the least a replace that survives a power cut needs: to PATH.tmp,
   fdatasync, renamed to PATH, and then one fsync of the directory. */
#include <errno.h>
#include <fcntl.h>
#include <libgen.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static char buffer[1 << 16];

static int read_to_end(const char* path) {
  int fd = open(path, O_RDONLY);
  if (fd < 0) return -1;
  ssize_t n;
  while ((n = read(fd, buffer, sizeof buffer)) > 0) {
  }
  close(fd);
  return n < 0 ? -1 : 0;
}

static int write_bytes(int fd, long long bytes) {
  while (bytes > 0) {
    size_t chunk = bytes < (long long)sizeof buffer ? (size_t)bytes : sizeof buffer;
    ssize_t n = write(fd, buffer, chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return -1;
    bytes -= n;
  }
  return 0;
}

static int write_file(const char* path, long long bytes, int safely) {
  char temporary[4096];
  snprintf(temporary, sizeof temporary, "%s.tmp", path);
  const char* target = safely ? temporary : path;
  unlink(target);
  int fd = open(target, O_WRONLY | O_CREAT | O_EXCL, 0644);
  if (fd < 0 || write_bytes(fd, bytes) != 0) return -1;
  if (safely && (fdatasync(fd) != 0 || rename(temporary, path) != 0)) return -1;
  return close(fd);
}

static int sync_directory_of(const char* path) {
  char copy[4096];
  snprintf(copy, sizeof copy, "%s", path);
  int fd = open(dirname(copy), O_RDONLY | O_DIRECTORY);
  if (fd < 0 || fsync(fd) != 0) return -1;
  return close(fd);
}

int main(int argc, char** argv) {
  int safely = 0, opt;
  long long to_output = 0;
  char* outputs[8];
  int output_count = 0;
  while ((opt = getopt(argc, argv, "sc:o:")) != -1) {
    if (opt == 's') safely = 1;
    else if (opt == 'c') to_output = atoll(optarg);
    else if (opt == 'o' && output_count < 8) outputs[output_count++] = optarg;
    else return 2;
  }
  for (int i = optind; i < argc; ++i)
    if (read_to_end(argv[i]) != 0) return 1;
  if (write_bytes(STDOUT_FILENO, to_output) != 0) return 1;
  for (int i = 0; i < output_count; ++i) {
    char* colon = strrchr(outputs[i], ':');
    if (colon == NULL) return 2;
    *colon = '\0';
    if (write_file(outputs[i], atoll(colon + 1), safely) != 0) return 1;
  }
  if (safely && output_count > 0 && sync_directory_of(outputs[0]) != 0) return 1;
  return 0;
}
