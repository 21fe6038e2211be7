#!/bin/sh
# Builds the Debian package with `make package`, checks its control fields and contents and
# runs lintian on it, installs it, runs the program and finds its manual page, removes it and
# checks that nothing is left.
#
#   tests/packaging/package_test.sh [--system] [WORK_DIR]
#
# By default dpkg installs into a scratch tree under WORK_DIR with a database of its own that
# holds only the packages depended on (copied from this machine's, so the dependencies must be
# installed here), which touches nothing outside WORK_DIR and needs no root. --system installs
# into this machine with dpkg -i and purges the package again (root only; refused when a
# tablorix package is already installed). WORK_DIR is a temporary directory when not given.
set -eu

system=no
if [ "${1:-}" = --system ]; then system=yes; shift; fi
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
if [ $# -gt 0 ]; then
  work=$1; mkdir -p "$work"; work=$(cd "$work" && pwd); keep_work=yes
else
  work=$(mktemp -d); keep_work=no
fi
PATH=$PATH:/usr/sbin:/sbin   # dpkg wants ldconfig and start-stop-daemon on the path

fail() { echo "package_test: FAIL: $*" >&2; exit 1; }
installed_on_system=no
cleanup() {
  if [ "$installed_on_system" = yes ]; then dpkg -P tablorix >/dev/null 2>&1 || true; fi
  if [ "$keep_work" = no ]; then rm -rf "$work"; fi
}
trap cleanup EXIT
trap 'exit 1' HUP INT TERM

if [ "$system" = yes ]; then
  [ "$(id -u)" = 0 ] || fail "--system installs into this machine and needs root"
  if [ "$(dpkg-query -W -f '${db:Status-Status}' tablorix 2>/dev/null || true)" = installed ]; then
    fail "a tablorix package is installed already; remove it first (dpkg -r tablorix)"
  fi
fi

# The package, built the way a user builds it, with the default libraries; a make that runs this
# script hands it no jobserver.
rm -rf "$work/build"
env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL -u TABLORIX_STATIC_RUNTIME make -C "$source_dir" package BUILD_DIR="$work/build" \
  >"$work/build.log" 2>&1 || { tail -n 40 "$work/build.log" >&2; fail "make package"; }

# The package's version: the project's, then the Debian revision of the changelog's first entry.
project_version=$(sed -n 's/^project(tablorix VERSION \([0-9.]*\).*/\1/p' "$source_dir/CMakeLists.txt")
[ -n "$project_version" ] || fail "no version in CMakeLists.txt"
version=$(dpkg-parsechangelog -l "$source_dir/debian/changelog" -S Version)
case "$version" in "$project_version"-?*) ;; *) fail "debian/changelog is for $version, the project is $project_version" ;; esac
arch=$(dpkg --print-architecture)
deb=$work/build/tablorix_${version}_${arch}.deb
[ -f "$deb" ] || fail "no $deb after make package"

# Control fields.
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = tablorix ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version), the changelog's is $version"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture: $(field Architecture)"
[ "$(field Section)" = editors ] || fail "Section: $(field Section)"
field Maintainer | grep -Eq '^[^<>]+ <[^<>@ ]+@[^<>@ ]+>$' || fail "Maintainer: $(field Maintainer)"
[ "$(field Description | wc -l)" -ge 2 ] || fail "Description has no long text"
depends=$(field Depends | tr -d ' ' | tr ',' '\n' | sed 's/[(|].*//')
# The program carries the C++ runtime and terminfo: it needs the C library alone, and so the
# package depends on libc6 alone.
[ "$depends" = libc6 ] || fail "Depends: $(field Depends), want libc6 alone"

# Contents: the program, its manual page, its bash completion, the copyright file, the changelog
# and the lintian overrides, owned by root.
dpkg-deb -c "$deb" >"$work/contents"
grep -v '^d' "$work/contents" | awk '{ print $1, $2, $6 }' | sort >"$work/files"
cat >"$work/expected_files" <<EOF
-rw-r--r-- root/root ./usr/share/bash-completion/completions/tablorix
-rw-r--r-- root/root ./usr/share/doc/tablorix/changelog.Debian.gz
-rw-r--r-- root/root ./usr/share/doc/tablorix/copyright
-rw-r--r-- root/root ./usr/share/lintian/overrides/tablorix
-rw-r--r-- root/root ./usr/share/man/man1/tablorix.1.gz
-rwxr-xr-x root/root ./usr/bin/tablorix
EOF
sort -o "$work/expected_files" "$work/expected_files"
cmp -s "$work/files" "$work/expected_files" || {
  diff "$work/expected_files" "$work/files" >&2 || true; fail "the package's files"; }
if grep '^d' "$work/contents" | grep -qv '^drwxr-xr-x root/root'; then
  fail "a directory that is not drwxr-xr-x root/root: $(grep '^d' "$work/contents")"
fi

dpkg-deb -x "$deb" "$work/unpacked"
program=$work/unpacked/usr/bin/tablorix
readelf -S "$program" | grep -q '\.symtab' && fail "the program is not stripped"
needed=$(readelf -d "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | grep -v '^ld-linux' | tr '\n' ' ')
[ "$needed" = "libc.so.6 " ] || fail "the program needs $needed, want the C library alone"
cmp -s "$work/unpacked/usr/share/doc/tablorix/copyright" "$source_dir/LICENSE" ||
  fail "the copyright file is not LICENSE"
# Compressed with gzip -9n: no name (flag bit 8) and no time stamp in the header, as Debian wants.
compressed_copy() {
  header=$(od -An -tx1 -N8 "$work/unpacked/$1" | tr -d ' \n')
  [ "$header" = 1f8b080000000000 ] || fail "$1: gzip header $header (want gzip -9n)"
  gzip -dc "$work/unpacked/$1" | cmp -s - "$2" || fail "$1 is not $2"
}
compressed_copy usr/share/man/man1/tablorix.1.gz "$source_dir/man/tablorix.1"
compressed_copy usr/share/doc/tablorix/changelog.Debian.gz "$source_dir/debian/changelog"
cmp -s "$work/unpacked/usr/share/bash-completion/completions/tablorix" "$source_dir/completion/tablorix.bash" ||
  fail "the bash completion is not completion/tablorix.bash"
cmp -s "$work/unpacked/usr/share/lintian/overrides/tablorix" "$source_dir/debian/tablorix.lintian-overrides" ||
  fail "the lintian overrides are not debian/tablorix.lintian-overrides"

# lintian: no error, and the package's overrides each used as they stand. Its warnings and notes
# are shown; the README names those it gives and why.
command -v lintian >/dev/null 2>&1 || fail "no lintian here (scripts/setup.sh test installs it)"
lintian --fail-on error --display-info "$deb" >"$work/lintian.log" 2>&1 || {
  cat "$work/lintian.log" >&2; fail "lintian found errors"; }
if grep -E 'unused-override|mismatched-override' "$work/lintian.log" >&2; then
  fail "debian/tablorix.lintian-overrides does not match what lintian finds"
fi
grep -v 'running with root privileges' "$work/lintian.log" | sed 's/^/package_test: lintian: /'

# Install, run, find the manual page.
if [ "$system" = yes ]; then
  dpkg=dpkg
  dpkg_query=dpkg-query
  root=""
  installed_on_system=yes
else
  root=$work/root
  admin=$work/dpkg
  rm -rf "$root" "$admin"
  mkdir -p "$root" "$admin/info" "$admin/updates"
  # Each package depended on, as this machine has it installed.
  for package in $depends; do
    dpkg-query -s "$package" >>"$admin/status" 2>/dev/null || fail "$package is not installed here"
    echo >>"$admin/status"
    : >"$admin/info/$(dpkg-query -W -f '${binary:Package}' "$package").list"
  done
  dpkg="dpkg --instdir=$root --admindir=$admin --log=$work/dpkg.log"
  dpkg_query="dpkg-query --admindir=$admin"
  [ "$(id -u)" = 0 ] || dpkg="$dpkg --force-not-root"
fi
$dpkg -i "$deb" >"$work/install.log" 2>&1 || { cat "$work/install.log" >&2; fail "dpkg -i"; }
status() { $dpkg_query -W -f '${db:Status-Status}' tablorix 2>/dev/null || true; }
[ "$(status)" = installed ] || fail "dpkg reports the package $(status), not installed"

[ "$("$root/usr/bin/tablorix" --version)" = "tablorix $project_version" ] ||
  fail "tablorix --version: $("$root/usr/bin/tablorix" --version)"
if command -v man >/dev/null 2>&1; then
  if [ "$system" = yes ]; then pages=$(man -aw tablorix); else pages=$(man -M "$root/usr/share/man" -aw tablorix); fi
  echo "$pages" | grep -qx "$root/usr/share/man/man1/tablorix.1.gz" || fail "man -w tablorix: $pages"
else
  echo "package_test: no man here; the manual page is not looked up"
fi

# The installed completion completes the installed program's commands.
if command -v bash >/dev/null 2>&1; then
  completed=$(bash --norc --noprofile -c '. "$1" && COMP_WORDS=("$2" --exp) && COMP_CWORD=1 && _tablorix; echo "${COMPREPLY[*]}"' \
    sh "$root/usr/share/bash-completion/completions/tablorix" "$root/usr/bin/tablorix")
  [ "$completed" = --export ] || fail "the installed bash completion completes --exp to '$completed'"
fi

# Remove, then purge; every file of the package and its doc directory go.
$dpkg -r tablorix >"$work/remove.log" 2>&1 || { cat "$work/remove.log" >&2; fail "dpkg -r"; }
$dpkg -P tablorix >"$work/purge.log" 2>&1 || { cat "$work/purge.log" >&2; fail "dpkg -P"; }
installed_on_system=no
case "$(status)" in ""|not-installed) ;; *) fail "dpkg reports the package $(status) after purging" ;; esac
for file in $(awk '{ print $3 }' "$work/files"); do
  [ ! -e "$root/${file#./}" ] || fail "left after removal: /${file#./}"
done
[ ! -e "$root/usr/share/doc/tablorix" ] || fail "left after removal: /usr/share/doc/tablorix"
if [ "$system" = no ] && [ -n "$(find "$root" -type f)" ]; then
  fail "left in the scratch tree: $(find "$root" -type f)"
fi

where=$([ "$system" = yes ] && echo "this machine" || echo "a scratch tree")
echo "package_test: $(basename "$deb") built, checked, installed into $where, run and removed cleanly"
