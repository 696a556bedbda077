// What a synthesis stage keeps for one utterance while a synthesizer works on it.
#pragma once

#include <google/protobuf/message.h>

#include <memory>

#include "vocalis/schemas/utterance/utterance.pb.h"
#include "vocalis/synthesis/common/tree_map.h"
#include "vocalis/synthesis/linguistic/engine_lexicon/combined_lexicon.h"
#include "vocalis/synthesis/linguistic/items/linguistic_utterance.h"
#include "vocalis/synthesis/linguistic/synthesizer/waveform.h"
#include "vocalis/synthesis/linguistic/track/track.h"

namespace speech::fenra {

// Whatever a synthesizer attaches to a request for itself.
class RequestExtension {
 public:
  virtual ~RequestExtension() = default;
};

// The indices of SynthesisRequest::tracks.
inline constexpr int kUnitTrack = 0;
inline constexpr int kPitchTrack = 1;

// The members own nothing of each other, so the order in which they are destroyed does not
// matter.
struct SynthesisRequest {
  std::unique_ptr<LinguisticUtterance> utterance;  // Set by the stage before the first step.
  std::unique_ptr<WaveformHolder> waveform;        // The audio, once generated.
  // Parameter tracks that synthesizers fill: the units' track and the pitch track.
  std::unique_ptr<Track> tracks[2];
  bool copycat = false;   // Copy the prosody that the utterance's items carry.
  bool searched = false;  // The unit search has run.
  // Pronunciations for this request alone; consulted before the voice's lexicon.
  CombinedLexicon request_lexicon;
  std::unique_ptr<google::protobuf::Message> transform;  // A voice transform to apply.
  int path_id = 0;  // The selected search path whose units are played.
  // The request's utterance message, when a statistical synthesis has left its output in it.
  std::unique_ptr<tts::Utterance> new_utt;
  std::unique_ptr<RequestExtension> extension;
  // The voice configuration to synthesize this request with in place of the synthesizer's, or
  // null; it must outlive the request. A stage passes a copy with the session's "diag" set here,
  // so that the configuration that every session shares stays unchanged.
  const TreeMap* params = nullptr;
};

}  // namespace speech::fenra
