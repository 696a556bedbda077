// What the full HMM synthesizer keeps for one utterance between parameter generation and the
// vocoder: the four parameter streams (spectrum, log F0, mixed excitation and the extra band
// stream of voice type 9), which frames are voiced, the F0 contour, and one frame of excitation
// and of output samples.
//
// Every stream's working arrays and the excitation frame share one zero-filled block, sized once
// per utterance by Allocate; pointers into it stay valid until the next Allocate.
#pragma once

#include <cstdint>
#include <vector>

#include "vocalis/storage/bit_vector.h"
#include "vocalis/synthesis/hmm/generation/ml_parameter_stream.h"
#include "vocalis/synthesis/hmm/streams/gv_model.h"

namespace speech::fenra::hmm {

struct ParameterStreamSet {
  struct GvModels {
    const GvModel* mcp = nullptr;
    const GvModel* lf0 = nullptr;
    const GvModel* me = nullptr;
  };

  // Sizes the streams, whose frames, vector lengths, static dimensions and windows the caller
  // has set, and the block. The mixed-excitation stream (and, with `use_extra`, the extra one)
  // takes part only with `use_me` and an excitation that reads it (not the plain pulses). False,
  // after an ERROR line, when the block would be too large to address.
  bool Allocate(int frame_period, bool use_me, int excitation_type, const GvModels& gv,
                bool use_extra);

  // Whether Allocate has run: the parameters are then already generated.
  bool allocated() const { return !buffer.empty(); }
  // Whether the mixed-excitation stream was sized.
  bool has_me() const { return me.work_size > 0; }

  MlParameterStream mcp;    // Mel-cepstra: the vocoder's spectral input.
  MlParameterStream lf0;    // Log F0, of the voiced frames only unless every frame has a row.
  MlParameterStream me;     // Band aperiodicities.
  MlParameterStream extra;  // As many values as statics, no dynamics.
  BitVector voiced;         // Per frame.
  std::vector<float> f0;    // Per frame, Hz, 0 when unvoiced.
  // Per frame, the pole-scaling value of the spectrum (one value a row, or none).
  std::vector<std::vector<float>> mcp_scale_rows;

  float* excitation = nullptr;  // One frame period of excitation, in `buffer`.
  // Buffered synthesis: the next frame to synthesize, the output frame that a chunk split, and
  // how much of it the caller already has.
  int next_frame = 0;
  std::vector<int16_t> output;
  int pending = 0;

  std::vector<float> buffer;
};

}  // namespace speech::fenra::hmm
