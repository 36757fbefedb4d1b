#!/usr/bin/env bash
# Checks the files scripts/release.sh wrote into DIST as a user meets them:
# the checksums verify; the .deb installs with apt, its program reports its
# version and plays headless from a folder that is not its data's, its
# desktop entry is valid and lintian finds no error, and it is removed again;
# the Linux archive unpacked elsewhere plays headless. "Plays headless" means
# the report's last line equals the regression record's.
#   check_release.sh DIST GOLDEN
set -euo pipefail
dist=$(realpath "$1")
golden=$(realpath "$2")
version=$(sed -n 's/^qor_\(.*\)_amd64\.deb$/\1/p' <(ls "$dist"))
[ -n "$version" ] || { echo "no qor_VERSION_amd64.deb in $dist" >&2; exit 1; }
expected_last=$(grep '^last frame' "$golden")
work=$(mktemp -d)
trap 'rm -rf "$work"; dpkg -s qor > /dev/null 2>&1 && apt-get remove -y -qq qor > /dev/null 2>&1; true' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

echo "== checksums"
(cd "$dist" && sha256sum --quiet -c SHA256SUMS) || fail "SHA256SUMS does not verify"
for f in "$dist"/*; do
  [ "$(basename "$f")" = SHA256SUMS ] && continue
  grep -q " $(basename "$f")\$" "$dist/SHA256SUMS" || fail "$(basename "$f") has no checksum"
done

echo "== lintian"
lint=$(lintian "$dist/qor_${version}_amd64.deb" 2>&1 | grep -v 'running with root privileges' || true)
echo "$lint"
! grep -q '^E:' <<< "$lint" || fail "lintian reports errors"

echo "== the package installed"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
dpkg -s qor > /dev/null 2>&1 && fail "qor is installed already; remove it before this check"
$sudo apt-get install -y -qq -o DPkg::Lock::Timeout=900 "$dist/qor_${version}_amd64.deb" > "$work/apt.log" 2>&1 \
  || { cat "$work/apt.log"; fail "apt-get install of the package failed"; }
/usr/games/qor --version | grep -q "^qor $version (commit " || fail "qor --version: $(/usr/games/qor --version)"
desktop-file-validate /usr/share/applications/qor.desktop || fail "desktop entry invalid"
[ -f /usr/share/icons/hicolor/256x256/apps/qor.png ] || fail "no icon"
man -w qor > /dev/null 2>&1 || [ -f /usr/share/man/man6/qor.6.gz ] || fail "no man page"
(cd "$work" && /usr/games/qor --headless > installed.txt) || fail "installed qor --headless failed"
[ "$(tail -1 "$work/installed.txt")" = "$expected_last" ] || fail "installed qor plays other frames"
$sudo apt-get remove -y -qq qor > /dev/null 2>&1 || fail "apt-get remove failed"
[ ! -e /usr/games/qor ] || fail "the program is left after removal"

echo "== the Linux archive unpacked elsewhere"
tar -C "$work" -xzf "$dist/qor-$version-linux-x86_64.tar.gz"
mkdir "$work/elsewhere"
(cd "$work/elsewhere" && "$work/qor-$version-linux-x86_64/qor" --headless > report.txt) \
  || fail "unpacked qor --headless failed"
[ "$(tail -1 "$work/elsewhere/report.txt")" = "$expected_last" ] || fail "unpacked qor plays other frames"
echo "release files check out"
