// Turns the state-level densities of an utterance's models into the frame-level input of the
// streamed parameter generation: which frames are voiced, and per frame the (mean, inverse
// variance) pairs of the spectrum, of the log F0 (voiced frames only) and of the mixed
// excitation, with the streams set up for them and, with global variance, the statistics of the
// static means that the streams pull towards the voice's targets.
#pragma once

#include "vocalis/synthesis/hmm/embedded/embedded_synthesis_state.h"

namespace speech::fenra::hmm {

// Fills the state's workspace from its models; does nothing when its buffers exist already.
// False, after an ERROR line, when a stream cannot be set up for the voice's windows.
bool ConvertDensities(EmbeddedHmmSynthesisState* state);

}  // namespace speech::fenra::hmm
