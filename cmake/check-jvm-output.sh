#!/usr/bin/env bash
# usage: cmake/check-jvm-output.sh LOG [COMMAND...]
# Runs COMMAND, a JVM under -Xcheck:jni, showing its output and keeping it in LOG, then judges the
# JNI warnings in LOG; without COMMAND, judges a LOG kept before. Fails when COMMAND fails, and when
# a warning may be one of our natives'.
#
# The JVM prints each warning to the end of a line, then the Java stack of the thread that raised
# it, whose first frame is the native method that made the JNI call. A warning whose first frame is
# a native method of one of the JDK's modules (java.* or jdk.*, names that no class path may hold)
# was raised by the JDK's own natives, on our calls or not: some updates of the JDK leak local
# references in their image readers, for one. Such a warning is shown and counted, and does not
# fail. The one native of the JDK that runs a library's code is the loader's, which calls the
# JNI_OnLoad of the library that it loads: a warning raised there is judged by the frame that asked
# for the library, past the loader's own, so that one of ours loading fails and one of the JDK's
# does not. Every other warning fails: one whose frame is a method of our classes, one raised on a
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
    # Anywhere in a line, since another output may have begun the line without ending it.
    warning = "(WARNING in native method: |WARNING: JNI local refs: |" \
      "Warning: Calling other JNI functions in the scope of )"
    jdk_module = "\\((java|jdk)\\.[A-Za-z0-9_.]+(@[^/]*)?/"
    jdk_native = "^\tat [^(]+" jdk_module "Native Method\\)$"
    jdk_frame = "^\tat [^(]+" jdk_module "[^)]*\\)$"
    # The native that loads a library, and runs its JNI_OnLoad, and the frames that lead to it.
    library_load = "^\tat (jdk\\.internal\\.loader\\.NativeLibraries\\.load|" \
      "java\\.lang\\.ClassLoader\\$NativeLibrary\\.load0?)\\("
    loader = "^\tat (jdk\\.internal\\.loader\\.|java\\.lang\\.(ClassLoader|Runtime|System)[.$])"
  }
  function leave(site) {
    if (!(site in jdk)) order[++natives] = site
    jdk[site]++
  }
  function ours(frame, why) {
    count++
    print "== a JNI warning not raised inside the JDK: " pending
    if (why != "") print why
    print (frame ~ /^\tat / ? frame : "(followed by no Java frame)")
  }
  # Judges the pending warning by its first frame, or starts looking for the frame that asked for
  # the library whose loading raised it.
  function judge(frame) {
    if (frame ~ library_load && frame ~ jdk_native) {
      loading = frame
      return
    }
    if (frame ~ jdk_native) leave(substr(frame, 5))
    else ours(frame, "")
    pending = ""
  }
  function judge_load(frame) {
    if (frame ~ jdk_frame) leave(substr(loading, 5) ", loading for " substr(frame, 5))
    else ours(frame, "(raised by the JNI_OnLoad of a library that this frame loads)")
    pending = loading = ""
  }
  loading != "" && ($0 ~ loader || /^\t- /) { next }
  loading != "" { judge_load($0) }
  pending != "" { judge($0) }
  match($0, warning) { pending = substr($0, RSTART) }
  END {
    if (loading != "") judge_load("")
    else if (pending != "") judge("")
    for (i = 1; i <= natives; i++)
      printf "== left to the JDK: %s, %d JNI warning%s\n", order[i], jdk[order[i]],
        jdk[order[i]] == 1 ? "" : "s"
    if (count) printf "== %d JNI warning%s not raised inside the JDK\n", count, count == 1 ? "" : "s"
    exit count > 0
  }
' "$log" || ((status)) || status=1
exit "$status"
