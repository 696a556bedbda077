#!/usr/bin/env bash
# usage: cmake/check-jvm-output.sh LOG [COMMAND...]
# Runs COMMAND, a JVM under -Xcheck:jni, showing its output and keeping it in LOG, then judges the
# JNI warnings in LOG; without COMMAND, judges a LOG kept before. Fails when COMMAND fails, and when
# a warning may be one of our natives'.
#
# The JVM prints each warning on a line of its own, then the Java stack of the thread that raised
# it, whose first frame is the native method that made the JNI call. A warning whose first frame is
# a native method of one of the JDK's modules (java.* or jdk.*, names that no class path may hold)
# was raised by the JDK's own natives, on our calls or not: some updates of the JDK leak local
# references in their image readers, for one. Such a warning is shown and counted, and does not
# fail. Every other warning fails: one whose frame is a method of our classes, one raised on a
# thread that our natives attached and whose stack is empty, and the warning that the JVM prints
# without a stack, on a JNI call inside a critical region.
set -euo pipefail
log=$1
shift

status=0
if (($#)); then
  "$@" 2>&1 | tee "$log" || status=$?
fi

awk '
  BEGIN {
    warning = "^(WARNING in native method: |WARNING: JNI local refs: |" \
      "Warning: Calling other JNI functions in the scope of )"
    jdk_native = "^\tat [^(]+\\((java|jdk)\\.[A-Za-z0-9_.]+(@[^/]*)?/Native Method\\)$"
  }
  function judge(frame) {
    if (frame ~ jdk_native) {
      sub(/^\tat /, "", frame)
      if (!(frame in jdk)) order[++natives] = frame
      jdk[frame]++
      return
    }
    ours++
    print "== a JNI warning not raised inside the JDK: " pending
    print (frame ~ /^\tat / ? frame : "(followed by no Java frame)")
  }
  pending != "" {
    judge($0)
    pending = ""
  }
  $0 ~ warning { pending = $0 }
  END {
    if (pending != "") judge("")
    for (i = 1; i <= natives; i++)
      printf "== left to the JDK: %s, %d JNI warning%s\n", order[i], jdk[order[i]],
        jdk[order[i]] == 1 ? "" : "s"
    if (ours) printf "== %d JNI warning%s not raised inside the JDK\n", ours, ours == 1 ? "" : "s"
    exit ours > 0
  }
' "$log" || ((status)) || status=1
exit "$status"
