// Checks of what the bridge and the casting stack promise each other. A broken promise ends the
// process through the platform log, under the `kLogTag` of the file that checks.
#pragma once

#include <android/log.h>

#define MIRRORING_CHECK(condition)                                                             \
  ((condition) ? (void)0                                                                       \
               : __android_log_assert("!(" #condition ")", kLogTag, "%s:%d CHECK(%s) failed.", \
                                      __FILE__, __LINE__, #condition))

#define MIRRORING_UNREACHABLE() \
  __android_log_assert(nullptr, kLogTag, "%s:%d Should not be here.", __FILE__, __LINE__)
