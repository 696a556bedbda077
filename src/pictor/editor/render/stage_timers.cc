#include "pictor/editor/render/stage_timers.h"

#include <algorithm>

#include "base/clock.h"
#include "base/logging.h"

#undef LOG_SOURCE
#define LOG_SOURCE "kelvra/editing/mobile/timer_util"

namespace kelvra_editing_mobile {

void Stopwatch::Start() { start_nanos_ = base::CurrentRealTimeNanos(); }

void Stopwatch::Stop() {
  accumulated_nanos_ += Elapsed();
  start_nanos_ = 0;
}

int64_t Stopwatch::Elapsed() const {
  if (start_nanos_ <= 0) return 0;
  return std::max<int64_t>(base::CurrentRealTimeNanos() - start_nanos_, 0);
}

StageTimerSet::StageTimerSet(std::string name, int pixel_count)
    : name_(std::move(name)), pixel_count_(pixel_count) {
  stopwatch_.Start();
}

void StageTimerSet::AddStage(std::string group, std::string stage, double seconds) {
  stages_.push_back({std::move(group), std::move(stage), seconds});
}

void StageTimerSet::Report() {
  stopwatch_.Stop();
  const double megapixels = pixel_count_ >> 20;
  for (const Stage& stage : stages_) {
    LOG(INFO) << name_ << " " << stage.group << " " << stage.name << " took " << stage.seconds
              << "s, " << megapixels / stage.seconds << " MPix/s";
  }
  LOG(INFO) << "Total time for " << name_ << " is " << stopwatch_.seconds() << " s, "
            << megapixels / stopwatch_.seconds() << " MPix/s";
}

ScopedStageTimer::ScopedStageTimer(StageTimerSet* set, std::string group, std::string stage)
    : set_(set), group_(std::move(group)), stage_(std::move(stage)) {
  if (set_ != nullptr) stopwatch_.Start();
}

ScopedStageTimer::~ScopedStageTimer() {
  if (set_ == nullptr) return;
  stopwatch_.Stop();
  set_->AddStage(std::move(group_), std::move(stage_), stopwatch_.seconds());
}

}  // namespace kelvra_editing_mobile
