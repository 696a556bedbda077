// Timing the stages of a render, for the log.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kelvra_editing_mobile {

class Stopwatch {
 public:
  void Start();
  void Stop();

  // The nanoseconds since Start(); 0 when stopped, or when the clock was set back.
  int64_t Elapsed() const;

  // Of all intervals that have been stopped.
  double seconds() const { return accumulated_nanos_ / 1e9; }

 private:
  int64_t start_nanos_ = 0;
  int64_t accumulated_nanos_ = 0;
};

// The stages of one run, which lasts from construction to Report().
class StageTimerSet {
 public:
  StageTimerSet(std::string name, int pixel_count);

  void AddStage(std::string group, std::string stage, double seconds);

  // Logs the time and the throughput of each stage and of the run.
  void Report();

 private:
  struct Stage {
    std::string group;
    std::string name;
    double seconds;
  };

  const std::string name_;
  const int pixel_count_;
  std::vector<Stage> stages_;
  Stopwatch stopwatch_;
};

// Adds its scope to the set as a stage. With a null set it does nothing.
class ScopedStageTimer {
 public:
  ScopedStageTimer(StageTimerSet* set, std::string group, std::string stage);
  ~ScopedStageTimer();
  ScopedStageTimer(const ScopedStageTimer&) = delete;
  ScopedStageTimer& operator=(const ScopedStageTimer&) = delete;

 private:
  StageTimerSet* const set_;
  std::string group_;
  std::string stage_;
  Stopwatch stopwatch_;
};

}  // namespace kelvra_editing_mobile
