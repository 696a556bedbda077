// What one unit-selection request carries from one call of the wave generation to the next: the
// queue of three units awaiting joint smoothing, the current and the next processed unit, the
// output stage and the counters. A generator may be dropped after any call and a new one go on
// from the state. It keeps no unit index, flag or further counters beside these: the wave
// generation reads none, so a state without them behaves the same.
#pragma once

#include <memory>
#include <vector>

#include "vocalis/synthesis/common/synthesis_state.h"
#include "vocalis/synthesis/common/wave_io.h"
#include "vocalis/synthesis/dsp/dynamic_range_compression.h"
#include "vocalis/synthesis/unit_selection/audio/unit_audio.h"

namespace speech::fenra {

class UnitSelectionSynthesisState : public SynthesisState {
 public:
  // The status word. A stream that a unit failed to load for ends as kFailed, not kFinished: the
  // speech before that unit is all there is, and a caller told "finished" would take it for the
  // whole utterance.
  enum Status { kNew = 0, kRunning = 1, kFailed = 2, kFinished = 3 };
  static constexpr int kQueueLength = 3;

  UnitSelectionSynthesisState() { ResetQueue(); }

  // Back to a new request: no units, counters 0, an empty queue.
  void ResetQueue();
  // With joint smoothing, frees the queued units and leaves three empty entries.
  void ReleaseQueuedAudio();

  int status = kNew;
  // Previous, current and next unit; filled only with joint smoothing.
  std::vector<std::unique_ptr<UnitAudio>> unprocessed_audio_queue;
  bool owns_queued_audio = false;  // Joint smoothing is on.
  bool use_voice_modification = false;
  WaveIO wave_io_{kCodingPcm16};
  // Clips until configured; its linear mode is the limiter.
  DynamicRangeCompressor compressor;

  std::unique_ptr<UnitAudio> current;
  std::unique_ptr<UnitAudio> next;
  int samples_output = 0;
  int position = 0;  // In the current unit.
  int units_done = 0;
  int units_done_before = 0;  // Over earlier passes.
  bool unit_failed = false;   // A unit could not be loaded, and the stream ended before it.
};

// Appends `count` copies of the value, first dropping the oldest entries so that the list holds at
// most `capacity`.
template <typename T>
void SlidingWindowPush(T value, int count, int capacity, std::vector<T>* list) {
  const int excess = static_cast<int>(list->size()) + count - capacity;
  if (excess > 0)
    list->erase(list->begin(), list->begin() + std::min<size_t>(excess, list->size()));
  for (int i = 0; i < count; ++i) list->push_back(value);
}

// With its current size as the capacity.
template <typename T>
void SlidingWindowPush(T value, int count, std::vector<T>* list) {
  SlidingWindowPush(value, count, static_cast<int>(list->size()), list);
}

// The queue's form: one owned unit pushed at the end, the oldest dropped.
inline void SlidingWindowPush(std::unique_ptr<UnitAudio> unit,
                              std::vector<std::unique_ptr<UnitAudio>>* queue) {
  if (!queue->empty()) queue->erase(queue->begin());
  queue->push_back(std::move(unit));
}

}  // namespace speech::fenra
