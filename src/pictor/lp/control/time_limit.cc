#include "pictor/lp/control/time_limit.h"

#include <algorithm>

#include "base/clock.h"
#include "base/numeric.h"

namespace optimization {
namespace {

constexpr int64_t kSafetyMarginNanos = 100'000;
constexpr int64_t kNanosPerMicro = 1000;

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
  const bool interrupted = external_interrupt_ != nullptr && external_interrupt_->load();
  const bool has_work_left = work_limit_ - work_done_ > 0.0;  // False for NaN.
  over_limit_ = over_limit_ || interrupted || !has_work_left || NextCheckMayBeLate();
  return over_limit_;
}

double TimeLimit::ElapsedSeconds() const {
  return (base::CurrentRealTimeNanos() - start_time_) * 1e-9;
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
