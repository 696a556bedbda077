// The second half of a full HMM synthesis: from the models' densities to parameter trajectories,
// and from those to samples.
//
// GenerateParameters decides each frame's voicing, fills the streams' means and precisions frame
// by frame, lets the voice modification shift the log-F0 means, generates the log-F0, spectrum
// and aperiodicity trajectories (with global variance where the voice has it), and turns log F0
// into the F0 contour. ConvertToSpeech then drives the vocoder over frames 1 .. T - 2: frame 0
// only primes the excitation and the last frame is not synthesized, so the waveform holds T - 2
// frames of speech followed by two frames of silence.
#pragma once

#include <vector>

#include "vocalis/synthesis/common/tree_map.h"
#include "vocalis/synthesis/hmm/synthesis/hmm_synthesis_state.h"
#include "vocalis/synthesis/hmm/voice_modification/hmm_voice_modification.h"
#include "vocalis/synthesis/linguistic/synthesizer/waveform.h"
#include "vocalis/synthesis/linguistic/track/track.h"

namespace speech::fenra::hmm {

// Per dimension of the spectrum and per iteration, the refinement's mean error.
using LmgeDiagnostics = std::vector<std::vector<float>>;

// Fills the state's stream set once; later calls return true at once. `options` (may be null)
// holds what GenerateAudio passes: "copycat", "f0_alpha_e", "f0_alpha_m",
// "no_gv_for_excitation_and_f0", "param_scale_factors_file", "param_scale_over_emphasis",
// "mcep_do_deemphasis", "apply_mcep_hp_filter". False, after an ERROR line, when a generation,
// the F0 modification or the refinement fails.
bool GenerateParameters(HmmSynthesisState* state, const TreeMap* options,
                        HmmVoiceModification* modification, LmgeDiagnostics* lmge_diagnostics);

// The tracks that a whole-utterance synthesis may fill besides the waveform; each may be null.
struct ConvertedTracks {
  Track* pitch = nullptr;       // F0 in Hz, or the pitch period in samples (see the state).
  Track* spectrum = nullptr;    // The generated mel-cepstra.
  Track* excitation = nullptr;  // The generated band aperiodicities.
};

// Generates the parameters, then the whole waveform (frame period x T samples). False, after an
// ERROR line, when generation fails, there are no frames, or the waveform would pass 2^31 - 1
// samples (what the buffer can hold on every build).
bool ConvertToSpeech(HmmSynthesisState* state, const TreeMap* options,
                     HmmVoiceModification* modification, Waveform* waveform,
                     const ConvertedTracks& tracks, LmgeDiagnostics* lmge_diagnostics);

}  // namespace speech::fenra::hmm
