// Stage timers, a debugging aid that is off until SetTimeMeasurement(true).
//
//   MEASURE_TIME("Estimate motions: " << num_frames);
//
// times the rest of the enclosing scope, and then logs its duration, the average over all runs of
// that line and their number.
#pragma once

#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "base/logging.h"
#include "base/mutex.h"

namespace video::stabilization {

void SetTimeMeasurement(bool enabled);

// Restricts timing to source files whose path contains one of the comma-separated pieces. The
// empty filter admits every file. Must not be called while timed code runs.
void SetMeasureTimeFileFilter(std::string_view filter);

bool MeasureTimeFileFilterMatches(const std::vector<std::string>& filters, std::string_view path);

// Whether timing is on and the file passes the filter.
bool IsTimeMeasuredIn(std::string_view path);

// The totals of one timing site, which several threads may share.
struct MeasureTimeAccumulator {
  base::Mutex mutex;
  double total_seconds = 0;
  int count = 0;
};

class MeasureTime {
 public:
  // An enabled timer needs an accumulator.
  MeasureTime(const char* file, int line, bool enabled, MeasureTimeAccumulator* accumulator);
  ~MeasureTime();

  // Takes the timer's name.
  std::ostream& stream() { return name_; }

 private:
  const char* const file_;
  const int line_;
  const bool enabled_;
  MeasureTimeAccumulator* const accumulator_;
  std::ostringstream name_;
  double start_seconds_ = 0;
};

}  // namespace video::stabilization

// A site is known by the source that its file's log lines name (LOG_SOURCE), both to the filter and
// in its line, rather than by where the build keeps the file.
#define MEASURE_TIME(name)                                                               \
  std::optional<::video::stabilization::MeasureTime> scope_timer;                        \
  if (::video::stabilization::IsTimeMeasuredIn(LOG_SOURCE)) {                            \
    static ::video::stabilization::MeasureTimeAccumulator site_accumulator;              \
    scope_timer.emplace(LOG_SOURCE, __LINE__, true, &site_accumulator).stream() << name; \
  }                                                                                      \
  static_assert(true, "takes the semicolon")
