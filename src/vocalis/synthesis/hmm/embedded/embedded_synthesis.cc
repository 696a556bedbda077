#include "vocalis/synthesis/hmm/embedded/embedded_synthesis.h"

#include <algorithm>

#include "vocalis/framework/log/engine_log.h"
#include "vocalis/synthesis/hmm/embedded/pdf2speech_converter.h"
#include "vocalis/synthesis/hmm/setup/model_setup.h"
#include "vocalis/synthesis/hmm/voice_modification/hmm_voice_modification.h"

namespace speech::fenra::hmm {

std::unique_ptr<EmbeddedHmmSynthesisState> CreateEmbeddedSynthesisState(
    const HmmVoice& voice, const TreeMap& configuration, const SpeechMorphingTransform* transform,
    LinguisticUtterance* utterance) {
  auto state = std::make_unique<EmbeddedHmmSynthesisState>(&voice, &configuration);
  bool ready = state->Init();
  if (!ready) {
    FENRA_LOG_ERROR("Failed to initialize synthesis state");
  } else if (!(ready = state->params.UpdateFromRequest(utterance->features()))) {
    FENRA_LOG_ERROR("Failed to update and check synthesis parameters");
  } else {
    ModelSetupOptions options;
    options.use_mixed_excitation = state->plain_mixed_excitation;
    options.edge_user_features = true;
    ready = SetupModels(voice, &state->params, *utterance, transform, options, state->models.get());
  }
  if (!ready) {
    FENRA_LOG_ERROR("Failed to setup models");
    return nullptr;
  }
  HmmVoiceModification modification(utterance, &state->params, state->models.get());
  if (!modification.Initialize()) {
    FENRA_LOG_ERROR("Failed to initialize HMM voice modification.");
    return nullptr;
  }
  if (!modification.ModifyDurations()) return nullptr;
  WriteSegmentTimes(*state->models, state->params, utterance);
  if (!Pdf2SpeechConverter::Convert(state.get(), &modification)) {
    FENRA_LOG_ERROR("Failed to initialize parameter generator");
    return nullptr;
  }
  state->status = kStatusReady;
  return state;
}

int GetAudio(int16_t* samples, int capacity, EmbeddedHmmSynthesisState* state) {
  if (state->status == kStatusFailed || state->status == kStatusFinished) return 0;
  // A block without room could never take a sample, so a caller that waits for the end would
  // wait for ever: the state fails instead.
  if (capacity <= 0) {
    FENRA_LOG_ERROR("Cannot deliver audio into a block of %d samples", capacity);
    state->status = kStatusFailed;
    return 0;
  }
  EmbeddedWorkspace& workspace = *state->workspace;
  EmbeddedVocoderData& vocoder = state->vocoder_data;
  const int frames = workspace.num_frames();
  const int n = state->params.frame_period;
  // Without the vocoder, or with fewer than two frames (the first only primes the vocoder),
  // there is nothing to play. The state finishes, rather than staying ready, so that a caller
  // that draws until the end gets it at once.
  if (state->params.no_vocoder || frames < 2) {
    state->status = kStatusFinished;
    return 0;
  }
  auto fail = [state] {
    state->status = kStatusFailed;
    return 0;
  };

  if (workspace.current_frame == 0) {
    state->status = kStatusWorking;
    std::vector<float> f0s;
    if (!vocoder.FillInitialF0(*state, &f0s) ||
        !vocoder.StartExcitation(*state, f0s, workspace.samples.data()) ||
        !vocoder.PrepareFilterPath(*state)) {
      return fail();
    }
    workspace.current_frame = 1;
  }

  int written = 0;
  if (workspace.pending > 0) {
    // The rest of a frame that did not fit last time, as much of it as fits now: a block
    // smaller than that rest takes part of it, rather than being written past its end.
    written = std::min(n - workspace.pending, capacity);
    std::copy_n(workspace.output.begin() + workspace.pending, written, samples);
    workspace.pending += written;
    if (workspace.pending < n) return written;
    workspace.pending = 0;
  }
  int& frame = workspace.current_frame;
  while (written < capacity && frame < frames - 1) {
    state->status = kStatusWorking;
    float f0;
    if (!vocoder.GenerateFrame(*state, frame, &f0) || !vocoder.NextExcitation(*state, frame, f0)) {
      return fail();
    }
    if (state->status == kStatusNoAudio) {
      ++frame;
      continue;
    }
    if (written + n <= capacity) {
      if (!vocoder.EmitFrameSamples(*state, frame, samples + written)) return fail();
      written += n;
    } else {
      if (!vocoder.EmitFrameSamples(*state, frame, workspace.output.data())) return fail();
      const int fits = capacity - written;
      std::copy_n(workspace.output.begin(), fits, samples + written);
      workspace.pending = fits;
      written = capacity;
    }
    ++frame;
  }
  if (frame == frames - 1 && workspace.pending == 0) state->status = kStatusFinished;
  return written;
}

}  // namespace speech::fenra::hmm
