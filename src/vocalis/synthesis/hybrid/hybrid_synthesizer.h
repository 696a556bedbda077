// The synthesizer that a voice's configuration steers, registered as "unit_selection": its
// "synthesis_method" chooses HMM synthesis ("hmm", or "embedded_hmm" block by block) or the
// selection of recorded units ("unit_selection"), and its "prosody_method" may let one borrow the
// other's prosody: unit selection the durations and pitch that the HMM voice predicts ("hmm"), HMM
// synthesis those of the units that a search chose ("unit_selection").
//
// Unit selection needs a fast unit-selection voice (D or DI layout) and the composite audio of its
// recordings. Its search is the one of the voice's layout; a configuration whose
// "cost_function_set" names another layout fails the request rather than misread the voice.
//
// A request that brings its own configuration (SynthesisRequest::params, such as a session's copy
// with "diag" set) is synthesized with that one in place of the synthesizer's.
#pragma once

#include <memory>
#include <string>

#include "vocalis/synthesis/hmm/voice/hmm_voice.h"
#include "vocalis/synthesis/linguistic/synthesizer/synthesizer.h"
#include "vocalis/synthesis/unit_selection/audio/audio_collection.h"
#include "vocalis/synthesis/unit_selection/audio/composite_audio.h"
#include "vocalis/synthesis/unit_selection/voice/unit_selection_voice.h"

namespace speech::fenra {

class HybridSynthesizer : public Synthesizer {
 public:
  ~HybridSynthesizer() override;

  // Prepares the utterance, then runs the configured method with "n_best" paths.
  bool Process(SynthesisRequest* request) override;
  // The configured method with its prosody step. For "hmm" this generates the whole waveform; for
  // "unit_selection" it leaves the chosen units on the specification items ("path_0" ...). With a
  // copycat source the prosody is the source's, whatever "prosody_method" says.
  bool RunSynthesis(SynthesisRequest* request, int n_best,
                    const LinguisticUtterance* copycat_source = nullptr,
                    const Track* copycat_f0 = nullptr) override;
  // For "hmm": the waveform that RunSynthesis made, or a new one. Otherwise the chosen units'
  // audio.
  bool GenerateWaveform(SynthesisRequest* request) override;
  // For "hmm" and "embedded_hmm": the HMM voice's state; otherwise a unit-selection state. Null,
  // after an ERROR line, without the voice or audio that the method needs.
  std::unique_ptr<SynthesisState> NewSynthesisState(SynthesisRequest* request) override;
  int SynthesizeBuffered(SynthesisRequest* request, int16_t* samples, int capacity,
                         SynthesisState* state) override;
  // -1 without a voice for the method, after an ERROR line unless the method is "hmm".
  int SampleRate() const override;
  // Reads every voice of the file, each after its header: unit-selection voices in their text
  // (type 0) or mapped (type 1) form, HMM voices (types 2 and 3). A mapped voice reads from the
  // file, which must then outlive the synthesizer; a text voice takes the composite audio set
  // before.
  bool LoadVoice(tts::FileResource& file) override;
  // The project's "CompositeAudioFile" and, when it names one, its "SecondaryVoiceFile" (an HMM
  // voice). The files opened go to `opened`.
  bool LoadFromProject(const ProjectFile& project, const FileResourceFactory& factory_a,
                       const FileResourceFactory& factory_b, bool use_a,
                       std::vector<std::unique_ptr<tts::FileResource>>* opened) override;

  // A voice or audio that the synthesizer does not own must outlive it. Setting the composite
  // audio (or none) rebuilds the audio collection over it. Each setter records whether the
  // synthesizer owns what it is given; the one-argument forms keep the last choice (at first:
  // owned), and the SetOwns forms change it for what is held now and what is set later.
  void SetHmmVoice(const hmm::HmmVoice* voice, bool owned);
  void SetUnitSelectionVoice(const UnitSelectionVoice* voice, bool owned);
  void SetCompositeAudio(const CompositeAudio* audio, bool owned);
  void SetHmmVoice(const hmm::HmmVoice* voice) { SetHmmVoice(voice, owns_hmm_voice_); }
  void SetUnitSelectionVoice(const UnitSelectionVoice* voice) {
    SetUnitSelectionVoice(voice, owns_unit_selection_voice_);
  }
  void SetCompositeAudio(const CompositeAudio* audio) {
    SetCompositeAudio(audio, owns_composite_audio_);
  }
  void SetOwnsHmmVoice(bool owned);
  void SetOwnsUnitSelectionVoice(bool owned);
  void SetOwnsCompositeAudio(bool owned);
  const hmm::HmmVoice* hmm_voice() const { return hmm_voice_; }
  const UnitSelectionVoice* unit_selection_voice() const { return unit_selection_voice_; }
  const CompositeAudio* composite_audio() const { return composite_audio_; }
  const AudioCollection* audio_collection() const { return audio_collection_.get(); }

 private:
  // The configured "synthesis_method"; a configuration without it ends the process.
  const std::string& Method() const;
  // The request's own configuration, else the synthesizer's.
  const TreeMap& ParamsFor(const SynthesisRequest& request) const;
  bool HmmSynthesis(SynthesisRequest* request);
  // Unit selection, then the chosen units' prosody as the HMM targets.
  bool UnitProsodyForHmm(SynthesisRequest* request, int n_best);
  // The source's timing and the pitch of its f0 track as the specification's targets.
  bool CopyProsody(SynthesisRequest* request, const LinguisticUtterance& source,
                   const Track* f0) const;
  // HMM synthesis, then its prosody as the units' targets.
  bool HmmProsodyForUnits(SynthesisRequest* request);
  bool SelectUnits(SynthesisRequest* request, int n_best);
  bool ComputeTargetCosts(const TreeMap& params, const std::string& method, const std::string& set,
                          LinguisticUtterance* utterance) const;
  // The words' "alternative" markup: frees their items from the best path and searches again
  // for the alternatives they ask for.
  bool SearchAlternatives(SynthesisRequest* request, const std::string& cost_function_set);
  bool LoadHmmVoice(tts::FileResource& file, bool check_header);

  const hmm::HmmVoice* hmm_voice_ = nullptr;
  std::unique_ptr<const hmm::HmmVoice> owned_hmm_voice_;
  const UnitSelectionVoice* unit_selection_voice_ = nullptr;
  std::unique_ptr<const UnitSelectionVoice> owned_unit_selection_voice_;
  const CompositeAudio* composite_audio_ = nullptr;
  std::unique_ptr<const CompositeAudio> owned_composite_audio_;
  std::unique_ptr<AudioCollection> audio_collection_;
  bool owns_hmm_voice_ = true;
  bool owns_unit_selection_voice_ = true;
  bool owns_composite_audio_ = true;
};

}  // namespace speech::fenra
