/* For comparison with the program's first screen: a bare C program that reads what the program
   reads when it opens a database (the header, the whole index, the first data record) and
   writes one 80 x 25 screen of that record, then, as the program does, waits for a key. No
   terminal library, no C++ runtime. Built with WITH_CURSES it draws the same screen through
   ncursesw instead, to show what the terminal library itself costs. */
#ifdef WITH_CURSES
#include <curses.h>
#include <locale.h>
#endif
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static char header[8192], index_bytes[4000 * 48], record[2048], screen[16384];

static ssize_t read_file(const char* name, const char* extension, char* buffer, size_t size) {
  char path[256];
  snprintf(path, sizeof path, "%s%s", name, extension);
  int fd = open(path, O_RDONLY);
  if (fd < 0) return -1;
  ssize_t n = read(fd, buffer, size);
  close(fd);
  return n;
}

int main(int argc, char** argv) {
  const char* name = argc > 1 ? argv[1] : "BIG";
  ssize_t header_length = read_file(name, ".HDR", header, sizeof header - 1);
  if (header_length < 0 || read_file(name, ".INX", index_bytes, sizeof index_bytes) < 0) return 1;
  header[header_length] = 0;
  /* The header's lines: name, width, name, width, ... */
  char* labels[22];
  int widths[22], count = 0, length = 1;
  for (char* line = strtok(header, "\r\n"); line && count < 22; line = strtok(NULL, "\r\n")) {
    labels[count] = line;
    line = strtok(NULL, "\r\n");
    if (!line) break;
    widths[count] = atoi(line);
    length += widths[count++];
  }
  if (length > (int)sizeof record || read_file(name, ".DTA", record, (size_t)length) < 0) return 1;
#ifdef WITH_CURSES
  setlocale(LC_ALL, "C.UTF-8");
  set_term(newterm(NULL, stdout, stdin));
  raw();
  noecho();
  start_color();
  init_pair(1, COLOR_BLUE, COLOR_BLACK);
  init_pair(2, COLOR_BLACK, COLOR_WHITE);
  mvprintw(0, 0, "Record #1");
  mvprintw(0, 25, "Data Base - %s", name);
  for (int i = 0, start = 0; i < count; start += widths[i++]) {
    attrset(COLOR_PAIR(1));
    mvprintw(i + 2, 0, "%-12.12s|", labels[i]);
    attrset(COLOR_PAIR(2));
    addnstr(record + start, widths[i]);
  }
  attrset(A_NORMAL);
  mvaddstr(24, 0, "1Help    2Add     3Prev    4Next    5Undo");
  move(2, 13);
  refresh();
  getch();
  endwin();
  return 0;
#else
  size_t n = (size_t)snprintf(screen, sizeof screen, "\033[H\033[2J\033[1;1HRecord #1\033[1;26HData Base - %s", name);
  for (int i = 0, start = 0; i < count; start += widths[i++])
    n += (size_t)snprintf(screen + n, sizeof screen - n, "\033[%d;1H\033[34m%-12.12s|\033[30;47m%.*s\033[0m", i + 3,
                          labels[i], widths[i], record + start);
  n += (size_t)snprintf(screen + n, sizeof screen - n, "\033[25;1H1Help    2Add     3Prev    4Next    5Undo\033[3;14H");
  if (write(STDOUT_FILENO, screen, n) != (ssize_t)n) return 1;
  char key;
  return read(STDIN_FILENO, &key, 1) == 1 ? 0 : 1;
#endif
}
