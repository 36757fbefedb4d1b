#!/usr/bin/env bash
# Writes the release files of the current commit into dist/:
#   qor_VERSION_amd64.deb               Debian/Ubuntu package (CPack)
#   qor-VERSION-linux-x86_64.tar.gz     program, data and README, runs where unpacked
#   qor-VERSION-windows-x64.zip         qor.exe, data and README (scripts/build-windows.sh)
#   qor-VERSION-web.zip                 the static web page (scripts/build-web.sh)
#   qor-VERSION.mp4                     the whole demo captured at 60 fps, 1440x1080
#   SHA256SUMS                          checksums of all of them
# Installs what is missing, as the other scripts do. VERSION is the project's
# version in CMakeLists.txt. Dates inside the files come from
# SOURCE_DATE_EPOCH (default: the commit's time), so building the same commit
# twice gives the same archives.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh help2man dpkg-dev zip lintian desktop-file-utils
source scripts/lib-archive.sh

version=$(sed -n 's/^project(qor VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
build=build-release
dist=dist
jobs=$(nproc)

# Paths of the build tree must not reach the program (reproducible builds).
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr -DQOR_BUILD_TESTS=OFF \
      "-DCMAKE_CXX_FLAGS=-ffile-prefix-map=$PWD=." > /dev/null
cmake --build "$build" -j "$jobs"
rm -rf "$dist"
mkdir -p "$dist"

echo "release: Debian package" >&2
(cd "$build" && cpack -G DEB > /dev/null)
cp "$build/package/qor_${version}_amd64.deb" "$dist/"

echo "release: Linux archive" >&2
stage="$build/stage"
name="qor-$version-linux-x86_64"
rm -rf "$stage"
mkdir -p "$stage/$name"
cp -r "$build/data" "$stage/$name/"
strip -o "$stage/$name/qor" "$build/qor"
sed "s/@VERSION@/$version/" packaging/README.linux.txt > "$stage/$name/README.txt"
archive_tgz "$stage" "$name" "$dist/$name.tar.gz"

echo "release: Windows archive" >&2
bash scripts/build-windows.sh
cp "build-windows/qor-$version-windows-x64.zip" "$dist/"

echo "release: web page" >&2
bash scripts/build-web.sh
rm -rf "$stage/web"
mkdir -p "$stage/web"
cp -r build-web "$stage/web/qor-$version-web"
archive_zip "$stage/web" "qor-$version-web" "$dist/qor-$version-web.zip"

echo "release: video" >&2
"$build/qor" --capture "$dist/qor-$version.mp4" --data-dir "$build"

(cd "$dist" && sha256sum -- * > SHA256SUMS)
echo "release: wrote $dist/:" >&2
(cd "$dist" && ls -l)
