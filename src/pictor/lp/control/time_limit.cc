#include "pictor/lp/control/time_limit.h"

#include <algorithm>

#include "base/clock.h"
#include "base/numeric.h"

namespace optimization {
namespace {

constexpr int64_t kSafetyMarginNanos = 100'000;
constexpr int64_t kNanosPerMicro = 1000;

// The nanoseconds are converted saturated, since a limit beyond the range of the clock, or one
// that is not a number, has no conversion to an integer: NaN leaves the deadline at the start.
int64_t DeadlineAfter(int64_t start, double seconds) {
  const int64_t longest = std::numeric_limits<int64_t>::max() - start;
  return start + std::min(longest, base::SaturatingCast<int64_t>(seconds * 1e9));
}

}  // namespace

TimeLimit::TimeLimit(double seconds, double work_limit, const std::atomic<bool>* external_interrupt)
    : start_time_(base::CurrentRealTimeNanos()),
      last_check_time_(start_time_),
      deadline_(DeadlineAfter(start_time_, seconds)),
      work_limit_(work_limit),
      external_interrupt_(external_interrupt) {}

bool TimeLimit::IsOverLimit() {
  // The flag and the budget answer without reading the clock, so a check they answer leaves the
  // interval history and the deadline as they were.
  if (external_interrupt_ != nullptr && external_interrupt_->load()) return true;
  if (!HasWorkLeft()) return true;
  if (!NextCheckMayBeLate()) return false;
  // A reached deadline stays reached, even when later checks come quickly enough to shorten the
  // look-ahead again: the solve has stopped for it and must not resume.
  deadline_ = 0;
  return true;
}

// The nanoseconds are subtracted before they are turned into seconds: the clock's reading and the
// start, each taken as seconds since the epoch, keep only a quarter of a microsecond of precision,
// which the difference of the two would keep no better.
double TimeLimit::ElapsedSeconds() const {
  return (base::CurrentRealTimeNanos() - start_time_) * 1e-9;
}

bool TimeLimit::HasWorkLeft() const {
  return work_limit_ - work_done_ > 0.0;  // False for NaN.
}

bool TimeLimit::NextCheckMayBeLate() {
  const int64_t now = base::CurrentRealTimeNanos() / kNanosPerMicro * kNanosPerMicro;
  RecordInterval(std::max(now - last_check_time_, kSafetyMarginNanos));
  last_check_time_ = now;
  return now + interval_history_[max_index_] >= deadline_;
}

void TimeLimit::RecordInterval(int64_t interval) {
  const bool is_longest = interval >= interval_history_[max_index_];
  interval_history_[next_slot_] = interval;
  if (is_longest) {
    max_index_ = next_slot_;
  } else if (next_slot_ == max_index_) {
    const auto longest = std::max_element(interval_history_.begin(), interval_history_.end());
    max_index_ = longest - interval_history_.begin();
  }
  next_slot_ = (next_slot_ + 1) % kHistorySize;
}

}  // namespace optimization
