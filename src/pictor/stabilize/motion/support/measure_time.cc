#include "pictor/stabilize/motion/support/measure_time.h"

#include <algorithm>
#include <atomic>

#include "base/clock.h"
#include "base/logging.h"
#include "base/split.h"

namespace video::stabilization {
namespace {

// Atomic, so that a site may read the switch while another thread sets it, without a data race.
std::atomic<bool> time_measurement{false};

// The filter is kept as its comma-separated pieces, cut when it is set; a site only reads them.

std::vector<std::string>& FileFilters() {
  static auto* const filters = new std::vector<std::string>;
  return *filters;
}

double RealTimeSeconds() { return base::CurrentRealTimeNanos() / 1e9; }

}  // namespace

void SetTimeMeasurement(bool enabled) { time_measurement = enabled; }

void SetMeasureTimeFileFilter(std::string_view filter) {
  FileFilters() = base::Split(filter, base::ByChar{','});
}

bool MeasureTimeFileFilterMatches(const std::vector<std::string>& filters, std::string_view path) {
  return std::any_of(filters.begin(), filters.end(), [path](const std::string& filter) {
    return path.find(filter) != std::string_view::npos;
  });
}

bool IsTimeMeasuredIn(std::string_view path) {
  return time_measurement &&
         (FileFilters().empty() || MeasureTimeFileFilterMatches(FileFilters(), path));
}

MeasureTime::MeasureTime(const char* file, int line, bool enabled,
                         MeasureTimeAccumulator* accumulator)
    : file_(file), line_(line), enabled_(enabled), accumulator_(accumulator) {
  if (!enabled_) return;
  CHECK(accumulator_);
  start_seconds_ = RealTimeSeconds();
}

MeasureTime::~MeasureTime() {
  if (!enabled_) return;
  const double elapsed = RealTimeSeconds() - start_seconds_;
  double total;
  int count;
  {
    base::MutexLock lock(&accumulator_->mutex);
    total = accumulator_->total_seconds += elapsed;
    count = ++accumulator_->count;
  }
  base::LogMessage(file_, line_, base::kLogINFO).stream()
      << name_.str() << " TIMES: [Curr: " << elapsed * 1000 << " ms, "
      << "Avg: " << total * 1000 / std::max(count, 1) << " ms, " << count << " calls]";
}

}  // namespace video::stabilization
