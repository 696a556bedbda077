// Bounds one solve by a wall-clock deadline, a budget of deterministic work and an interrupt flag.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <limits>

namespace optimization {

class TimeLimit {
 public:
  static constexpr double kUnlimited = std::numeric_limits<double>::infinity();

  // The clock starts now. `external_interrupt` may be null; any thread may set it.
  explicit TimeLimit(double seconds = kUnlimited, double work_limit = kUnlimited,
                     const std::atomic<bool>* external_interrupt = nullptr);

  // Whether the solve must stop: the interrupt flag is set, the work budget is spent (a NaN amount
  // of work left counts as spent), or the deadline is reached. The deadline counts as reached as
  // soon as the next check might come too late, judging by the longest recent interval between
  // checks, and once reached it stays reached. An interrupt holds only while its flag is set.
  bool IsOverLimit();

  void AddWork(double amount) { work_done_ += amount; }

  double ElapsedSeconds() const;

 private:
  static constexpr int kHistorySize = 100;

  bool HasWorkLeft() const;
  bool NextCheckMayBeLate();
  void RecordInterval(int64_t interval);

  // Nanoseconds of the real-time clock.
  const int64_t start_time_;
  int64_t last_check_time_;
  int64_t deadline_;  // 0 once reached.

  std::array<int64_t, kHistorySize> interval_history_{};
  int max_index_ = 0;
  int next_slot_ = 0;

  const double work_limit_;
  double work_done_ = 0.0;
  const std::atomic<bool>* const external_interrupt_;
};

}  // namespace optimization
