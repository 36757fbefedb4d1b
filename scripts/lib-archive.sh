# Reproducible archives, sourced by the scripts that package qor. Every member
# gets the time SOURCE_DATE_EPOCH (seconds; default: the last commit's time),
# owner root, and members go in byte order of their names, so the same files
# give the same archive byte for byte.
: "${SOURCE_DATE_EPOCH:=$(git -C "$(dirname "${BASH_SOURCE[0]}")/.." log -1 --format=%ct)}"
export SOURCE_DATE_EPOCH

# archive_tgz DIR NAME OUT: OUT (.tar.gz) holds DIR's NAME folder.
archive_tgz() {
  local dir=$1 name=$2 out=$3
  tar -C "$dir" --sort=name --mtime="@$SOURCE_DATE_EPOCH" --owner=0 --group=0 --numeric-owner \
      --mode=go-w,u+w -cf - "$name" | gzip -9n > "$out.tmp"
  mv "$out.tmp" "$out"
}

# archive_zip DIR NAME OUT: OUT (.zip) holds DIR's NAME folder (or file).
archive_zip() {
  local dir=$1 name=$2 out
  out=$(realpath -m "$3")
  find "$dir/$name" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
  rm -f "$out.tmp"
  (cd "$dir" && find "$name" -print | LC_ALL=C sort | TZ=UTC zip -X -D -q -9 "$out.tmp" -@)
  mv "$out.tmp" "$out"
}
