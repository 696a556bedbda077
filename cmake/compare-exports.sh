#!/usr/bin/env bash
# usage: cmake/compare-exports.sh HOST_LIBRARY TARGET_LIBRARY
# Passes when both builds of a shared library define the same dynamic symbols: the JNI entry
# points, and whatever else its version script exports.
set -euo pipefail

exports() {
  # Columns: number, value, size, type, binding, visibility, section, name.
  readelf --dyn-syms --wide "$1" |
    awk '$5 ~ /GLOBAL|WEAK/ && $7 != "UND" && $8 != "" { sub(/@.*/, "", $8); print $8 }' | sort -u
}

host=$(exports "$1")
target=$(exports "$2")
[[ -n $host ]] || { echo "$1 exports nothing" >&2; exit 1; }
if [[ $host != "$target" ]]; then
  echo "The exports of $2 differ from those of $1 (< host only, > target only):"
  diff <(echo "$host") <(echo "$target") | grep '^[<>]'
  exit 1
fi
echo "$(wc -l <<<"$host") exports of $(basename "$2") match the host build's"
