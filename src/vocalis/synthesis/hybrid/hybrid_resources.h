// The resources from which a pipeline assembles a voice of the synthesis engine, in the order a
// definition lists them: the configuration ("TreeMapConfigResource"), the voices
// ("HmmVoiceResource", "Fenra1UnitSelectionVoiceResource") with the unit audio
// ("CompositeAudioResource"), and the synthesizer that ties them together
// ("Fenra1HybridSynthesizerResource"), which borrows either the HMM voice or the unit-selection
// voice with its audio. Each keeps what it loaded, and the files that it reads from, as long as the
// resource manager lives; the loaded object goes before its file.
#pragma once

#include <memory>

#include "vocalis/framework/file/file_resource.h"
#include "vocalis/schemas/resources/fenra1_hybrid_synthesizer_resource_params.pb.h"
#include "vocalis/synthesis/common/tree_map.h"
#include "vocalis/synthesis/hmm/voice/hmm_voice.h"
#include "vocalis/synthesis/hybrid/hybrid_synthesizer.h"
#include "vocalis/synthesis/linguistic/attributes/linguistic_attributes.h"

namespace speech::tts {

// The voice's configuration, read from its params files, and the phone tables compiled from it.
struct TreeMapConfigResource {
  fenra::TreeMap config;
  fenra::LinguisticAttributes attributes;
};

// An HMM voice and the file that it may read in place.
struct HmmVoiceResource {
  std::unique_ptr<FileResource> source;
  std::unique_ptr<fenra::hmm::HmmVoice> voice;
};

// The composite audio file of a unit-selection voice, with its index loaded.
struct CompositeAudioResource {
  std::unique_ptr<FileResource> source;
  std::unique_ptr<fenra::CompositeAudio> audio;
};

// A mapped unit-selection voice, configured from the voice's configuration, and its file.
struct Fenra1UnitSelectionVoiceResource {
  std::unique_ptr<FileResource> source;
  std::unique_ptr<fenra::UnitSelectionVoice> voice;
};

struct Fenra1HybridSynthesizerResource {
  Fenra1HybridSynthesizerResourceParams params;
  std::unique_ptr<fenra::HybridSynthesizer> synthesizer;
};

}  // namespace speech::tts
