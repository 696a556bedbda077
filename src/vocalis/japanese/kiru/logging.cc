#include "vocalis/japanese/kiru/logging.h"

#include <android/log.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace speech::kiru {
namespace {

constexpr char kLogTag[] = "kiru";
constexpr const char* kSeverityNames[] = {"UNKNOWN", "DEFAULT", "VERBOSE", "DEBUG", "INFO",
                                          "WARNING", "ERROR",   "FATAL",   "SILENT"};
// A fatal line ends the process with this status.
constexpr int kFatalExitStatus = -1;

std::atomic<bool> log_to_standard_error{false};

// Lines are written one at a time; a line written while another is (from a check inside the
// writing) must not wait for itself.
pthread_mutex_t* WriteMutex() {
  static pthread_mutex_t* const mutex = [] {
    static pthread_mutex_t storage;
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&storage, &attributes);
    pthread_mutexattr_destroy(&attributes);
    return &storage;
  }();
  return mutex;
}

void Begin(std::ostream& text, const char* file, int line) {
  text << static_cast<long>(syscall(SYS_gettid)) << "  " << file << '(' << line << ") ";
}

}  // namespace

void SetLogToStandardError(bool to_standard_error) { log_to_standard_error = to_standard_error; }

LogMessage::LogMessage(const char* file, int line, LogSeverity severity) : severity_(severity) {
  Begin(text_, file, line);
  text_ << "LOG(" << kSeverityNames[severity] << ") ";
}

LogMessage::LogMessage(const char* file, int line, const char* condition) : severity_(FATAL) {
  Begin(text_, file, line);
  text_ << "CHECK [" << condition << "] ";
}

LogMessage::~LogMessage() {
  text_ << '\n';
  const std::string line = text_.str();
  pthread_mutex_lock(WriteMutex());
  if (log_to_standard_error) {
    std::fputs(line.c_str(), stderr);
  } else {
    __android_log_write(severity_, kLogTag, line.c_str());
  }
  pthread_mutex_unlock(WriteMutex());
  if (severity_ == FATAL) std::exit(kFatalExitStatus);
}

}  // namespace speech::kiru
