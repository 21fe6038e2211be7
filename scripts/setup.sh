#!/bin/sh
# Checks the tools and libraries that one make target needs (`setup.sh TARGET`: build, demo,
# install, test, bench, fuzz or package; build when none is named). Run as root on Debian it
# installs what is missing; otherwise it prints the apt-get line to run and fails.
set -e
target=${1:-build}
missing=""
need_command() { command -v "$1" >/dev/null 2>&1 || missing="$missing $2"; }
# need_file 'PATTERN...' PACKAGE: one of the paths (glob patterns) exists.
need_file() {
  for path in $1; do [ -e "$path" ] && return 0; done
  missing="$missing $2"
}

# Every build: the compiler, CMake and the terminal library.
need_command cmake cmake
need_command g++ g++
need_command make make
need_file '/usr/include/ncursesw/ncurses.h /usr/include/ncurses.h' libncurses-dev

# The Debian package: dpkg-shlibdeps works out its dependencies; CPack finds the programs with file.
need_package_tools() {
  need_command dpkg-shlibdeps dpkg-dev
  need_command file file
}

case "$target" in
  build|demo|install) ;;
  # The end-to-end tests drive the program in tmux; one test builds the package, checks it with
  # lintian and installs it; the exports are read back by Python's csv and json modules and by
  # SQLite's .import.
  test)
    need_file /usr/include/gtest/gtest.h libgtest-dev
    need_file /usr/include/gmock/gmock.h libgmock-dev
    need_command tmux tmux
    need_command python3 python3
    need_command sqlite3 sqlite3
    need_command lintian lintian
    need_package_tools ;;
  # The data commands are timed beside sqlite3 doing the same jobs.
  bench)
    need_file /usr/include/benchmark/benchmark.h libbenchmark-dev
    need_command sqlite3 sqlite3 ;;
  fuzz)
    need_command clang++ clang
    need_file '/usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a' libclang-rt-14-dev ;;
  package) need_package_tools ;;
  *) echo "setup.sh: no such target: $target" >&2; exit 2 ;;
esac

[ -n "$missing" ] || exit 0
if [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null 2>&1; then
  echo "Installing:$missing"
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $missing </dev/null
else
  echo "Missing packages for \`make $target\`. Install them with:" >&2
  echo "  sudo apt-get install$missing" >&2
  exit 1
fi
