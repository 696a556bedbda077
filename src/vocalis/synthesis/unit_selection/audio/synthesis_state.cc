#include "vocalis/synthesis/unit_selection/audio/synthesis_state.h"

namespace speech::fenra {

void UnitSelectionSynthesisState::ResetQueue() {
  current.reset();
  next.reset();
  samples_output = 0;
  position = 0;
  units_done = 0;
  units_done_before = 0;
  status = kNew;
  unit_failed = false;
  owns_queued_audio = false;
  unprocessed_audio_queue.clear();
}

void UnitSelectionSynthesisState::ReleaseQueuedAudio() {
  if (!owns_queued_audio) return;
  unprocessed_audio_queue.clear();
  unprocessed_audio_queue.resize(kQueueLength);
}

}  // namespace speech::fenra
