#!/usr/bin/env bash
# usage: cmake/check-emulated-libraries.sh SYSROOT BUILD EMULATOR... -- PROGRAM...
# Passes when each program, started under the emulator, loads every library from the sysroot or
# the build, and none from the host, whose libraries, caches and cross toolchains differ from one
# machine to the next. The emulator loads the target's loader from the sysroot itself.
set -euo pipefail
sysroot=$1 build=$2
shift 2
emulator=()
while [[ $1 != -- ]]; do
  emulator+=("$1")
  shift
done
shift

failed=0
for program in "$@"; do
  # The loader names each library it starts; the program itself only lists its tests.
  log=$(LD_DEBUG=libs "${emulator[@]}" "$program" --gtest_list_tests 2>&1 >/dev/null) || {
    echo "$program did not start under the emulator:"
    grep -v '^ *[0-9]*:' <<<"$log" || true
    failed=1
    continue
  }
  mapfile -t loaded < <(sed -n 's/^ *[0-9]*:[[:space:]]*calling init: //p' <<<"$log")
  ((${#loaded[@]})) || { echo "the loader of $program named no library"; failed=1; }
  for library in "${loaded[@]}"; do
    [[ $library == "$sysroot"/* || $library == "$build"/* || $library == /lib/ld-linux-armhf.so.3 ]] ||
      { echo "$program loads $library, a path that the emulator may take from the host"; failed=1; }
  done
done
((failed == 0)) || exit 1
echo "$# programs load their libraries from the sysroot and the build alone"
