#!/bin/sh
# precompile-headers.sh <source tree> <compiler> <argument>...
#
# Runs the compile command. Where it makes precompiled headers, it also writes beside them the
# checksum by which the compiler cache knows them (its pch_external_checksum): a digest of the
# compiler, of the command less the paths of this tree, and of every header that went into them.
# The digest is the same in every work tree, so objects compiled with the headers come from the
# cache in a fresh tree too, while the headers themselves are always compiled in the tree that
# uses them: clang's name the files they were made from, and those of another tree may be gone.
set -eu
tree=$1
shift

output= depfile= previous=
for argument; do
  case $previous in
    -o) output=$argument ;;
    -MF) depfile=$argument ;;
  esac
  previous=$argument
done

case $output in
  *.gch | *.pch) ;;
  *) exec "$@" ;;
esac
rm -f "$output.sum"
"$@"
{
  "$1" --version
  printf '%s\n' "$@" | sed "s|$tree||g"
  # The headers in the compiler's order, which unlike the sorted paths is the same in every tree.
  sed -e 's/\\$//' "$depfile" | tr -s ' \n' '\n\n' | sed -e '1d' -e '/^$/d' | awk '!seen[$0]++' |
    while read -r header; do cat "$header"; done
} | md5sum | cut -d ' ' -f 1 >"$output.sum.new"
mv "$output.sum.new" "$output.sum"
