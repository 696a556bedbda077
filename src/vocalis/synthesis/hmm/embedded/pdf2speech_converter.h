// Turns the state-level densities of an utterance's models into the frame-level input of the
// streamed parameter generation: which frames are voiced, and per frame the (mean, inverse
// variance) pairs of the spectrum, of the log F0 (voiced frames only) and of the mixed
// excitation, with the streams set up for them and, with global variance, the statistics of the
// static means that the streams pull towards the voice's targets. The markup's F0 scaling is then
// applied to the log-F0 densities.
#pragma once

#include "vocalis/synthesis/hmm/embedded/embedded_synthesis_state.h"
#include "vocalis/synthesis/hmm/voice_modification/hmm_voice_modification.h"

namespace speech::fenra::hmm {

class Pdf2SpeechConverter {
 public:
  // Fills the state's workspace from its models and its voice, then, when some frame is voiced
  // and a `modification` is given, scales the log-F0 means as it asks; does nothing when the
  // buffers exist already. False, after an ERROR line, when a stream cannot be set up for the
  // voice's windows or the F0 modification fails.
  static bool Convert(EmbeddedHmmSynthesisState* state, HmmVoiceModification* modification);
};

}  // namespace speech::fenra::hmm
