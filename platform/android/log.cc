#include <android/log.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <utility>

#include "platform/android/host_log.h"

namespace host {
namespace {

// As on a device, formatted entries are cut to this many bytes.
constexpr size_t kMaxFormattedSize = 1024;

std::mutex log_mutex;
std::vector<LogEntry>* captured_entries = nullptr;

void AppendToLogFile(int priority, const char* tag, std::string_view text) {
  static FILE* const file = [] {
    const char* path = std::getenv("HOST_LOG_FILE");
    return path != nullptr ? std::fopen(path, "ae") : nullptr;
  }();
  if (file == nullptr) return;
  if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
  const char letter = "VDIWEF"[std::clamp(priority - ANDROID_LOG_VERBOSE, 0, 5)];
  std::fprintf(file, "%c/%s: %.*s\n", letter, tag, static_cast<int>(text.size()), text.data());
  std::fflush(file);
}

}  // namespace

LogCapture::LogCapture() {
  std::lock_guard lock(log_mutex);
  outer_entries_ = std::exchange(captured_entries, &entries_);
}

LogCapture::~LogCapture() {
  std::lock_guard lock(log_mutex);
  captured_entries = outer_entries_;
}

std::vector<LogEntry> LogCapture::entries() const {
  std::lock_guard lock(log_mutex);
  return entries_;
}

bool LogCapture::Contains(std::string_view fragment) const {
  std::lock_guard lock(log_mutex);
  return std::any_of(entries_.begin(), entries_.end(), [&](const LogEntry& entry) {
    return entry.text.find(fragment) != std::string::npos;
  });
}

}  // namespace host

int __android_log_write(int priority, const char* tag, const char* text) {
  if (tag == nullptr) tag = "";
  std::lock_guard lock(host::log_mutex);
  if (host::captured_entries != nullptr) host::captured_entries->push_back({priority, tag, text});
  host::AppendToLogFile(priority, tag, text);
  return 1;
}

int __android_log_print(int priority, const char* tag, const char* format, ...) {
  char text[host::kMaxFormattedSize];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(text, sizeof text, format, arguments);
  va_end(arguments);
  return __android_log_write(priority, tag, text);
}

void __android_log_assert(const char* condition, const char* tag, const char* format, ...) {
  char text[host::kMaxFormattedSize];
  if (format != nullptr) {
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
  } else {
    std::snprintf(text, sizeof text, "Assertion failed: %s", condition ? condition : "");
  }
  __android_log_write(ANDROID_LOG_FATAL, tag, text);
  std::fprintf(stderr, "%s\n", text);
  std::abort();
}
