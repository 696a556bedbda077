// What one embedded HMM synthesis keeps: beside the common state, the workspace of its streamed
// parameter generation (the spectrum, log-F0 and mixed-excitation streams with their per-frame
// densities, and which frames are voiced), the sample buffers of one frame, the progress of the
// audio pump, and the vocoder data.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "vocalis/storage/bit_vector.h"
#include "vocalis/synthesis/hmm/embedded/embedded_vocoder_data.h"
#include "vocalis/synthesis/hmm/embedded/frame_stream.h"
#include "vocalis/synthesis/hmm/state/common_hmm_synthesis_state.h"

namespace speech::fenra::hmm {

struct EmbeddedWorkspace {
  FrameStream spectrum;    // One density per frame, as a run per state.
  FrameStream log_f0;      // One density per voiced frame.
  FrameStream excitation;  // The same, when mixed excitation is in use.
  bool uses_excitation = false;
  BitVector voiced;  // One bit per frame.

  // One frame period each, once allocated.
  std::vector<float> samples;   // The excitation of a frame, or the harmonic vocoder's samples.
  std::vector<int16_t> output;  // A frame that did not fit the caller's block.
  bool buffers_allocated = false;

  int current_frame = 0;  // The next frame to vocode; 0 before the first block.
  int pending = 0;        // Samples of `output` already delivered; 0 when nothing is pending.

  int num_frames() const { return spectrum.num_frames(); }
};

class EmbeddedHmmSynthesisState : public CommonHmmSynthesisState {
 public:
  EmbeddedHmmSynthesisState(const HmmVoice* voice, const TreeMap* configuration,
                            void* request_data = nullptr)
      : CommonHmmSynthesisState(voice, configuration, request_data) {}

  // The common initialisation, then the workspace and the vocoder data. False, after an ERROR
  // line, when any fails; the workspace then stays null unless the vocoder failed.
  bool Init();

  // Both sample buffers, `n` samples each, zero; the pump starts over.
  void AllocateBuffers(int n);

  std::unique_ptr<EmbeddedWorkspace> workspace;
  EmbeddedVocoderData vocoder_data;
};

}  // namespace speech::fenra::hmm
