#include "base/logging.h"

#include <android/log.h>
#include <libgen.h>
#include <unistd.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace base {
namespace {

constexpr int kLowestDistinctSeverity = -2;
constexpr int kRawLineCapacity = 1024;

int PlatformPriority(int severity) {
  return ANDROID_LOG_INFO + std::clamp(severity, kLowestDistinctSeverity, kLogFATAL);
}

}  // namespace

// The base name and line open the text when the record starts, so neither the path nor the line
// is kept apart.
struct LogMessage::Record {
  std::string tag;
  int severity;
  std::ostringstream text;
  bool written = false;
};

LogMessage::LogMessage(const char* file, int line, int severity)
    : LogMessage(file, line, kLogTag, severity) {}

LogMessage::LogMessage(const char* file, int line, const char* tag, int severity)
    : record_(new Record{tag, severity}) {
  record_->text << ConstBasename(file) << ':' << line << ' ';
}

LogMessage::~LogMessage() {
  Flush();
  if (record_->severity == kLogFATAL) std::abort();
}

std::ostream& LogMessage::stream() { return record_->text; }

void LogMessage::Flush() {
  if (std::exchange(record_->written, true)) return;
  // The text ends at its first zero byte, as the printf-style line it stands for, which still
  // ends in a line feed.
  const std::string line = std::string(record_->text.str().c_str()) + '\n';
  const char* tag = record_->tag.c_str();
  __android_log_write(PlatformPriority(record_->severity), tag, line.c_str());
  std::fprintf(stderr, "%s : %s", tag, line.c_str());
  if (record_->severity == kLogFATAL) __android_log_write(ANDROID_LOG_FATAL, tag, "terminating.\n");
}

LogMessageFatal::LogMessageFatal(const char* file, int line, const char* tag)
    : LogMessage(file, line, tag, kLogFATAL) {}

LogMessageFatal::~LogMessageFatal() {
  Flush();
  std::abort();
}

void RawLog(int severity, const char* file, int line, const char* format, ...) {
  // The C library's base name, which may write into its argument, and which drops a trailing '/'.
  char path[kRawLineCapacity];
  std::snprintf(path, sizeof path, "%s", file);
  char buffer[kRawLineCapacity];
  int length = std::snprintf(buffer, sizeof buffer, "[%s : %d] RAW: ", basename(path), line);
  if (length >= 0 && length < kRawLineCapacity) {
    va_list arguments;
    va_start(arguments, format);
    const int added = std::vsnprintf(buffer + length, sizeof buffer - length, format, arguments);
    va_end(arguments);
    length = added < 0 ? added : length + std::min(added, kRawLineCapacity);
  }
  if (length >= 0) {
    // A line that was cut is written with the zero byte that ends the buffer.
    [[maybe_unused]] const auto written =
        write(STDERR_FILENO, buffer, std::min(length, kRawLineCapacity));
  }
  // Even when the line could not be formatted: a fatal caller must not run on past its failure.
  if (severity == kLogFATAL) std::abort();
}

const char* ConstBasename(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash != nullptr ? slash + 1 : path;
}

std::string Basename(std::string_view path) {
  const size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

}  // namespace base
