#!/usr/bin/env bash
# The imports run one way: every quoted #include of a file under src/ names
# a file of its own folder or of a lower layer, never one above it. The
# layers, lowest first (a number each; equal numbers are separate and may
# not include each other):
#   0 core/, os/          the shared records, the operating systems' calls
#   1 imaging/  2 render3d/  3 assets/  4 scenes/  5 timeline/
#   6 shell/ and qor.h    the engine's top and its one header
#   7 platform/common/    what the platforms share
#   8 app/                the command line and its driver
#   9 platform/<name>/    the platforms; capture (10) builds on headless
#  11 main.cpp, platform/*/*_main.cpp: the executables
# Usage: check_layers.sh SRC_DIR. Prints each arrow that runs back up.
set -euo pipefail
src=${1:?usage: check_layers.sh SRC_DIR}
cd "$src"

layer() { # layer of a path relative to src/, or "" when it is not ours
  case "$1" in
    main.cpp | platform/*/*_main.cpp) echo "11 exe" ;;
    qor.h) echo "6 shell" ;;
    core/*) echo "0 core" ;;
    os/*) echo "0 os" ;;
    imaging/*) echo "1 imaging" ;;
    render3d/*) echo "2 render3d" ;;
    assets/*) echo "3 assets" ;;
    scenes/*) echo "4 scenes" ;;
    timeline/*) echo "5 timeline" ;;
    shell/*) echo "6 shell" ;;
    platform/common/*) echo "7 platform/common" ;;
    app/*) echo "8 app" ;;
    platform/capture/*) echo "10 platform/capture" ;;
    platform/*/*) d=${1#platform/}; echo "9 platform/${d%%/*}" ;;
    *) echo "" ;;
  esac
}

bad=0
checked=0
while IFS= read -r file; do
  read -r rank folder <<<"$(layer "$file")"
  [ -n "${rank:-}" ] || { echo "check_layers: $file: in no layer"; bad=1; continue; }
  while IFS= read -r target; do
    [ -e "$target" ] || continue # generated (qor_version.h) or a library's
    read -r trank tfolder <<<"$(layer "$target")"
    checked=$((checked + 1))
    if [ "$tfolder" = "$folder" ]; then continue; fi
    if [ "$trank" -ge "$rank" ]; then
      echo "check_layers: $file ($folder) includes $target ($tfolder), a layer not below it"
      bad=1
    fi
  done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
done < <(find . -name '*.h' -o -name '*.cpp' -o -name '*.inc' | sed 's|^\./||' | sort)
[ "$checked" -gt 0 ] || { echo "check_layers: no includes found under $src"; exit 1; }
[ "$bad" -eq 0 ] && echo "check_layers: $checked includes, every one down or within its folder"
exit "$bad"
