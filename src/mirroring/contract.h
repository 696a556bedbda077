// Checks of what the bridge and the casting stack promise each other. A broken promise ends the
// process through the platform log, under the `kLogTag` of the file that checks.
#pragma once

#include <android/log.h>

// The path that a failed check names; each file of the bridge names its own after its includes.
#ifndef LOG_SOURCE
#define LOG_SOURCE __FILE__
#endif

// The condition goes to the platform as the compiler reads it, with its macros expanded.
#define MIRRORING_EXPANDED_TEXT(condition) #condition
#define MIRRORING_CONDITION_TEXT(condition) MIRRORING_EXPANDED_TEXT(!(condition))

// `text` is the condition as written, so it is made by the outermost macro.
#define MIRRORING_FAIL(condition, text)                                                         \
  __android_log_assert(MIRRORING_CONDITION_TEXT(condition), kLogTag, "%s:%d CHECK(%s) failed.", \
                       LOG_SOURCE, __LINE__, text)

#define MIRRORING_CHECK(condition) ((condition) ? (void)0 : MIRRORING_FAIL(condition, #condition))

// The condition's value; when it is false and `fatal` is true, the process ends as at a failed
// MIRRORING_CHECK.
#define MIRRORING_FOUND(condition, fatal) \
  ((condition) ? true : ((fatal) ? MIRRORING_FAIL(condition, #condition) : (void)0, false))

#define MIRRORING_UNREACHABLE() \
  __android_log_assert(nullptr, kLogTag, "%s:%d Should not be here.", LOG_SOURCE, __LINE__)
