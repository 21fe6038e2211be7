#!/bin/sh
# Fails when a source folder includes a header from a folder above it. Each folder (with the
# folders inside it) may include its own headers and those of the folders listed for it;
# control/ (and main.cpp) may include them all.
set -u
src="${1:-$(dirname "$0")/../src}"
status=0
allowed() {
  case "$1" in
    common) echo "common" ;;
    dbfiles) echo "dbfiles common" ;;
    console) echo "console common" ;;
    rows) echo "rows dbfiles common" ;;
    editor) echo "editor console dbfiles common" ;;
    records) echo "records editor console dbfiles common" ;;
    control) echo "control records editor rows console dbfiles common" ;;
  esac
}
for dir in common dbfiles console rows editor records control; do
  [ -d "$src/$dir" ] || continue
  for file in $(find "$src/$dir" -name '*.h' -o -name '*.cpp' | sort); do
    for included in $(sed -n 's/^#include "\([a-z_]*\)\/.*/\1/p' "$file"); do
      case " $(allowed "$dir") " in
        *" $included "*) ;;
        *) echo "${file#"$src"/}: includes $included/, which $dir/ must not" >&2; status=1 ;;
      esac
    done
  done
done
# Every folder of sources is one of those above.
for dir in "$src"/*/; do
  name=$(basename "$dir")
  [ -n "$(allowed "$name")" ] || { echo "$name/: a folder the layers do not name" >&2; status=1; }
done
exit $status
