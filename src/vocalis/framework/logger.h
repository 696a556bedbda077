// The collector of one session's log records.
#pragma once

#include <deque>

#include "vocalis/framework/status.h"
#include "vocalis/framework/threads/mutex.h"
#include "vocalis/schemas/pipeline/loggable.pb.h"
#include "vocalis/schemas/pipeline/params.pb.h"

namespace sarno {

// The session resource that holds a std::shared_ptr<Logger>.
inline constexpr char kLoggerResourceName[] = "logger";

// Keeps its records in memory for as long as it lives, and writes nothing anywhere.
class Logger {
 public:
  virtual ~Logger() = default;

  // Called once with the session's parameters.
  virtual Res Init(const Params& params) { return Res(); }

  // Any thread may log.
  virtual void Log(const Loggable& record) {
    const sarno::MutexLock lock(&mutex_);
    records_.push_back(record);
  }

 private:
  sarno::Mutex mutex_;
  std::deque<Loggable> records_;
};

}  // namespace sarno
