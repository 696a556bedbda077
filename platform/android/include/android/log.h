// Host stand-in for the platform log. See platform/android/host_log.h for where the entries go.
#pragma once

enum android_LogPriority {
  ANDROID_LOG_VERBOSE = 2,
  ANDROID_LOG_DEBUG = 3,
  ANDROID_LOG_INFO = 4,
  ANDROID_LOG_WARN = 5,
  ANDROID_LOG_ERROR = 6,
  ANDROID_LOG_FATAL = 7,
};

extern "C" {

int __android_log_write(int priority, const char* tag, const char* text);

[[gnu::format(printf, 3, 4)]] int __android_log_print(int priority, const char* tag,
                                                      const char* format, ...);

// Logs the formatted text (the condition when `format` is null) as fatal, and aborts.
[[noreturn, gnu::format(printf, 3, 4)]] void __android_log_assert(const char* condition,
                                                                  const char* tag,
                                                                  const char* format, ...);
}
