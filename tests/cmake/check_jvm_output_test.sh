#!/usr/bin/env bash
# usage: tests/cmake/check_jvm_output_test.sh CHECK KEPT_LOGS WORK
# Judges the JVM outputs kept in KEPT_LOGS with CHECK (cmake/check-jvm-output.sh), each as a kept
# log and as the output of a command, and passes when each verdict, and the line that explains it,
# is the one expected.
set -uo pipefail
check=$1 kept=$2 work=$3
mkdir -p "$work"

failures=0
# expect NAME STATUS LINE COMMAND...: CHECK, given COMMAND, exits with STATUS and prints LINE.
expect() {
  local name=$1 status=$2 line=$3
  shift 3
  local output actual=0
  output=$("$@" 2>&1) || actual=$?
  if ((actual != status)) || ! grep -qxF -- "$line" <<<"$output"; then
    echo "$name: exited with $actual, not $status, or printed no line \"$line\":"
    echo "$output" | tail -n 20
    failures=$((failures + 1))
  fi
}

jpeg_reader='com.sun.imageio.plugins.jpeg.JPEGImageReader.readImage(java.desktop@17.0.15/Native Method)'
collage='com.velmor.android.apps.kelvra.collage.MixNativeCore.createCollage(Native Method)'
left_to_jdk="== left to the JDK: $jpeg_reader, 1 JNI warning"
load_mirroring='com.velmor.android.tarnel.brevin_mirroring.JSkyraService.loadLibrary(JSkyraService.java:36)'
library_load='jdk.internal.loader.NativeLibraries.load(java.base@17.0.15/Native Method)'
# shellcheck disable=SC2016 # a nested class's name
jpeg_library='com.sun.imageio.plugins.jpeg.JPEGImageReader$1.run(java.desktop@17.0.15/JPEGImageReader.java:99)'
# Each case: the kept output, the status, and a line of the verdict. The outputs are of our tests,
# all but the first with a fault put in our natives for the purpose: local references left behind
# in a loop, an exception left unchecked, local references left behind in a call that runs on the
# caller's thread and on threads that our natives attach, whose Java stacks are empty, and local
# references left behind by the JNI_OnLoad of the mirroring library. The last is of a program that
# reads a JPEG with a JDK whose JPEG library was swapped for one whose JNI_OnLoad leaves local
# references behind and an exception pending: the JDK loads that library for itself.
cases=(
  jdk_jpeg_reader.out 0 "$left_to_jdk"
  our_local_refs.out 1 "	at $collage"
  our_local_refs.out 1 "== 1 JNI warning not raised inside the JDK"
  our_unchecked_exception.out 1 "$left_to_jdk"
  our_unchecked_exception.out 1 "== 2 JNI warnings not raised inside the JDK"
  no_java_frame.out 1 "(followed by no Java frame)"
  no_java_frame.out 1 "== 4 JNI warnings not raised inside the JDK"
  our_on_load.out 1 "	at $load_mirroring"
  our_on_load.out 1 "== 1 JNI warning not raised inside the JDK"
  jdk_library_load.out 0 "== left to the JDK: $library_load, loading for $jpeg_library, 2 JNI warnings"
)
for ((i = 0; i < ${#cases[@]}; i += 3)); do
  log=$kept/${cases[i]} status=${cases[i + 1]} line=${cases[i + 2]}
  expect "${cases[i]} kept" "$status" "$line" "$check" "$log"
  expect "${cases[i]} run" "$status" "$line" "$check" "$work/${cases[i]}" cat "$log"
done

# A warning that follows other output on its line, as that of a test that printed no newline.
sed 's/^WARNING/progress: WARNING/' "$kept/our_local_refs.out" >"$work/mid_line.out"
expect "warning mid-line" 1 "	at $collage" "$check" "$work/mid_line.out"

# A JVM that fails fails the test with its own status, warnings or none.
# shellcheck disable=SC2016 # the command expands its own argument
expect "failing command" 3 "$left_to_jdk" \
  "$check" "$work/failing.out" sh -c 'cat "$1"; exit 3' sh "$kept/jdk_jpeg_reader.out"
# shellcheck disable=SC2016
expect "failing command with our warning" 3 "	at $collage" \
  "$check" "$work/failing.out" sh -c 'cat "$1"; exit 3' sh "$kept/our_local_refs.out"
# The output of a command is shown as it is, and kept as it is.
expect "kept as shown" 0 "	at $jpeg_reader" \
  "$check" "$work/shown.out" cat "$kept/jdk_jpeg_reader.out"
cmp -s "$kept/jdk_jpeg_reader.out" "$work/shown.out" ||
  { echo "the command's output was not kept as it is"; failures=$((failures + 1)); }

((failures == 0)) || exit 1
echo "the kept outputs are judged as expected"
