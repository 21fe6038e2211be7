#!/bin/sh
# Fails when a source folder includes a header from a folder above it. Each folder may include
# its own headers and those of the folders listed for it; control/ (and main.cpp) may include
# them all.
set -u
src="${1:-$(dirname "$0")/../src}"
status=0
allowed() {
  case "$1" in
    common) echo "common" ;;
    dbfiles) echo "dbfiles common" ;;
    console) echo "console common" ;;
    editor) echo "editor console dbfiles common" ;;
    records) echo "records editor console dbfiles common" ;;
    control) echo "control records editor console dbfiles common" ;;
  esac
}
for dir in common dbfiles console editor records control; do
  for file in "$src/$dir"/*.h "$src/$dir"/*.cpp; do
    [ -e "$file" ] || continue
    for included in $(sed -n 's/^#include "\([a-z_]*\)\/.*/\1/p' "$file"); do
      case " $(allowed "$dir") " in
        *" $included "*) ;;
        *) echo "${file#"$src"/}: includes $included/, which $dir/ must not" >&2; status=1 ;;
      esac
    done
  done
done
exit $status
